/*
 * Defines the session globals declared in the header; each starts empty.
 */
#include "core/SessionValues.h"

QString GlobalLoginUrl;
QString GlobalWexelNo;
QString GlobalCustNo;
QString GlobalCustName;
QString GlobalShopNo;
QString GlobalUserName;
QString GlobalPassWord;
