#include "core/ErpConnectParams.h"

#include "platform/db/DbConnection.h"

QStringList ErpConnectParams(int verifyType, const QString &server, const QString &database, const QString &user,
                             const QString &password)
{
    QStringList params{QStringLiteral("DriverID=MSSQL"), QStringLiteral("Pooled=False"),
                       QStringLiteral("Server=") + server.trimmed(), QStringLiteral("Database=") + database.trimmed()};
    if (verifyType == evtWindows) {
        params << QStringLiteral("OSAuthent=Yes");
    } else {
        params << QStringLiteral("User_Name=") + user.trimmed() << QStringLiteral("Password=") + password.trimmed();
    }
    return params;
}

ConnectParamsCheck CheckConnectParamsRule(int verifyType, const QString &server, const QString &database,
                                          const QString &user)
{
    if (server.trimmed().isEmpty())
        return {ConnectParamsFault::Server, QStringLiteral("数据库地址不能为空！")};
    if (database.trimmed().isEmpty())
        return {ConnectParamsFault::Database, QStringLiteral("数据库名称不能为空！")};
    if (verifyType == evtSqlServer && user.trimmed().isEmpty())
        return {ConnectParamsFault::User, QStringLiteral("数据库用户不能为空！")};
    return {};
}

void OpenErpConnection(DbConnection &connection, const QStringList &params, int statementLimitSeconds)
{
    connection.Close();
    // No login dialog is registered, so the prompt never asks the dealer anything.
    connection.LoginPrompt = true;
    connection.Params = params;
    connection.QueryTimeout = statementLimitSeconds;
    connection.Open();
}
