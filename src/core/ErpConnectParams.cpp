/*
 * Builds, checks and opens the SQL Server connection of an ERP database. checkConnectParamsRule
 * checks the dealer's input, erpConnectionSettings turns it into trimmed settings, and
 * openErpConnection applies them by closing, replacing settings and time-out, then opening.
 */
#include "core/ErpConnectParams.h"

DbConnectionSettings erpConnectionSettings(int verifyType, const QString &server, const QString &database,
                                           const QString &user, const QString &password)
{
    DbConnectionSettings settings{
        .driver = DbDriver::SqlServer, .server = server.trimmed(), .database = database.trimmed()};
    if (verifyType == evtWindows) {
        settings.osAuthentication = true;
    } else {
        settings.userName = user.trimmed();
        settings.password = password.trimmed();
    }
    return settings;
}

ConnectParamsCheck checkConnectParamsRule(int verifyType, const QString &server, const QString &database,
                                          const QString &user)
{
    // The checks return at the first empty input, so only one fault is reported: an empty server
    // and an empty database give Server alone.
    if (server.trimmed().isEmpty())
        return {ConnectParamsFault::Server, QStringLiteral("数据库地址不能为空！")};
    if (database.trimmed().isEmpty())
        return {ConnectParamsFault::Database, QStringLiteral("数据库名称不能为空！")};
    if (verifyType == evtSqlServer && user.trimmed().isEmpty())
        return {ConnectParamsFault::User, QStringLiteral("数据库用户不能为空！")};
    return {};
}

Outcome openErpConnection(DbConnection &connection, const DbConnectionSettings &settings, int statementLimitSeconds)
{
    // Closing first makes the new settings and limit take effect on the following open rather than
    // leaving an old session in use.
    connection.close();
    connection.connectionSettings = settings;
    connection.queryTimeout = statementLimitSeconds;
    return connection.open();
}
