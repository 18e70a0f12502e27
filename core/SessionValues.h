#pragma once

#include <QString>

// What the sign-in learns about the dealer, read by the windows and by the requests to the platform and the
// online ERP (GUI thread only).
extern QString GlobalLoginUrl;
extern QString GlobalWexelNo;
extern QString GlobalCustNo;
extern QString GlobalCustName;
extern QString GlobalShopNo;
extern QString GlobalUserName;
extern QString GlobalPassWord;
