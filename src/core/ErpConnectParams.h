#pragma once

#include "platform/db/DbConnection.h"

#include <QString>

// Authentication choices of the ERP connection, as stored under "VerifyType".
enum ErpVerifyType : int { evtWindows = 0, evtSqlServer = 1 };

// Connection settings of an ERP database, built anew for each connect. Values are trimmed here.
// Authentication index 0 gives the Windows form (OS authentication, no user); any other index the SQL Server
// form.
DbConnectionSettings erpConnectionSettings(int verifyType, const QString &server, const QString &database,
                                           const QString &user, const QString &password);

// Seconds an ERP statement may wait for the database before it fails with the driver's time-out error, so
// that a server which stops answering holds the thread that waits for it about as long as a platform
// request's deadline, never for good.
inline constexpr int ErpStatementLimitSeconds = 60;

// (Re)opens connection on settings, on the calling thread, which then owns it: closes it first, replaces its
// settings and gives its statements the limit (0: none). The default error with the driver's message when
// the database cannot be reached.
Outcome openErpConnection(DbConnection &connection, const DbConnectionSettings &settings, int statementLimitSeconds);

// The first input that keeps the connection data from being tried, in the order the dealer is told.
enum class ConnectParamsFault { None, Server, Database, User };
struct ConnectParamsCheck {
    ConnectParamsFault fault = ConnectParamsFault::None;
    QString message; // empty when the data may be tried
};
// Given the untrimmed texts; the user is required with SQL Server authentication (index exactly 1) only,
// and an empty password is accepted.
ConnectParamsCheck checkConnectParamsRule(int verifyType, const QString &server, const QString &database,
                                          const QString &user);
