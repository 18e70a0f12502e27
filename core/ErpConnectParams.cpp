/*
 * Turns the connection form's inputs into SQL Server settings, checks them, and reopens a
 * connection with new settings and a statement time limit; every text is trimmed before it is used
 * or tested.
 */
#include "core/ErpConnectParams.h"

DbConnectionSettings ErpConnectionSettings(int verifyType, const QString &server, const QString &database,
                                           const QString &user, const QString &password)
{
    DbConnectionSettings settings{
        .Driver = DbDriver::SqlServer, .Server = server.trimmed(), .Database = database.trimmed()};
    // Windows verification uses OS authentication and drops user and password; every other verify
    // type sends both.
    if (verifyType == evtWindows) {
        settings.OsAuthentication = true;
    } else {
        settings.UserName = user.trimmed();
        settings.Password = password.trimmed();
    }
    return settings;
}

ConnectParamsCheck CheckConnectParamsRule(int verifyType, const QString &server, const QString &database,
                                          const QString &user)
{
    // The checks run server, then database, then user (evtSqlServer only); the first failure is
    // returned, and an empty result means all passed.
    if (server.trimmed().isEmpty())
        return {ConnectParamsFault::Server, QStringLiteral("数据库地址不能为空！")};
    if (database.trimmed().isEmpty())
        return {ConnectParamsFault::Database, QStringLiteral("数据库名称不能为空！")};
    if (verifyType == evtSqlServer && user.trimmed().isEmpty())
        return {ConnectParamsFault::User, QStringLiteral("数据库用户不能为空！")};
    return {};
}

void OpenErpConnection(DbConnection &connection, const DbConnectionSettings &settings, int statementLimitSeconds)
{
    connection.Close();
    connection.Settings = settings;
    connection.QueryTimeout = statementLimitSeconds;
    connection.Open();
}
