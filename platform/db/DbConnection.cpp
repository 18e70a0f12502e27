/*
 * Wraps one Qt SQL connection to SQLite or SQL Server. Open drops any earlier connection,
 * registers a fresh one under this object's own name, fills it from Settings and opens it. SQL
 * Server goes through ODBC with a connection string built from Settings and environment variables,
 * unless VANTREL_ERP_SQL_DRIVER names another Qt driver. Close only closes the database, while
 * Release also removes its registration; the destructor releases.
 */
#include "platform/db/DbConnection.h"

#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"

#include <QSqlError>
#include <QUuid>

namespace
{

// Qt keeps its connections by name, process-wide: each connection object takes a name no other one has.
QString NewConnectionName()
{
    return QStringLiteral("DbConnection#") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString EnvText(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

// ODBC attribute values that could be mistaken for syntax go inside braces, with '}' doubled.
QString OdbcValue(const QString &value)
{
    // For example, a;b becomes {a;b}, x}y becomes {x}}y}, and a value with a leading or trailing
    // space is braced too.
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                             value.contains(QLatin1Char('}')) || value != value.trimmed();
    if (!needsBraces)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

// Uses the driver's message when it has one, else the given fallback.
QString ErrorText(const QSqlError &error, const QString &fallback)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? fallback : text;
}

} // namespace

MssqlOdbcSettings MssqlOdbcSettingsFromEnvironment()
{
    MssqlOdbcSettings settings;
    // Each variable, when set and not blank, replaces the default held in MssqlOdbcSettings.
    if (const QString driver = EnvText("VANTREL_MSSQL_ODBC_DRIVER"); !driver.isEmpty())
        settings.Driver = driver;
    if (const QString version = EnvText("VANTREL_MSSQL_TDS_VERSION"); !version.isEmpty())
        settings.TdsVersion = version;
    bool ok = false;
    const int timeout = EnvText("VANTREL_MSSQL_LOGIN_TIMEOUT").toInt(&ok);
    // The login time-out must parse as a positive integer; "0" or "abc" keeps the default.
    if (ok && timeout > 0)
        settings.LoginTimeoutSeconds = timeout;
    return settings;
}

QString MssqlOdbcConnectionString(const DbConnectionSettings &connection, const MssqlOdbcSettings &settings)
{
    QStringList parts;
    // The driver name is wrapped in braces without escaping.
    parts << QLatin1String("DRIVER={") + settings.Driver + QLatin1Char('}');

    QString server = connection.Server.trimmed();
    QString port;
    const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
    // A trailing ",port" becomes PORT, so "db1,1433" gives SERVER=db1 and PORT=1433. A name with a
    // backslash, a leading comma, or a port that is not a positive number goes in unchanged.
    if (comma > 0 && !server.contains(QLatin1Char('\\'))) {
        bool ok = false;
        const int number = server.mid(comma + 1).trimmed().toInt(&ok);
        if (ok && number > 0) {
            port = QString::number(number);
            server = server.left(comma).trimmed();
        }
    }
    parts << QLatin1String("SERVER=") + OdbcValue(server);
    if (!port.isEmpty())
        parts << QLatin1String("PORT=") + port;
    parts << QLatin1String("DATABASE=") + OdbcValue(connection.Database);

    // Trusted_Connection takes the place of the user name and password.
    if (connection.OsAuthentication) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << QLatin1String("UID=") + OdbcValue(connection.UserName);
        parts << QLatin1String("PWD=") + OdbcValue(connection.Password);
    }
    if (!settings.TdsVersion.isEmpty())
        parts << QLatin1String("TDS_Version=") + settings.TdsVersion;
    parts << QStringLiteral("ClientCharset=UTF-8");
    // FreeTDS takes its configuration keys in the connection string too; "timeout" is its query time-out.
    if (settings.QueryTimeoutSeconds > 0)
        parts << QStringLiteral("Timeout=%1").arg(settings.QueryTimeoutSeconds);
    return parts.join(QLatin1Char(';'));
}

DbConnection::DbConnection(QObject *owner) : QObject(owner), m_connectionName(NewConnectionName()) {}

DbConnection::~DbConnection()
{
    Release();
}

bool DbConnection::Connected() const
{
    return m_database.isValid() && m_database.isOpen();
}

void DbConnection::Close()
{
    // Closing leaves the connection registered; Release both closes it and removes the
    // registration.
    if (m_database.isValid())
        m_database.close();
}

void DbConnection::StartTransaction()
{
    // Both transaction calls throw when the connection is closed or the driver refuses, with the
    // driver's message when it has one.
    if (!Connected())
        throw Exception(QStringLiteral("Connection is not open"));
    if (!m_database.transaction())
        throw Exception(ErrorText(m_database.lastError(), QStringLiteral("Cannot start a transaction")));
}

void DbConnection::Commit()
{
    if (!Connected())
        throw Exception(QStringLiteral("Connection is not open"));
    if (!m_database.commit())
        throw Exception(ErrorText(m_database.lastError(), QStringLiteral("Cannot commit the transaction")));
}

void DbConnection::Release()
{
    if (!m_database.isValid())
        return;
    m_database.close();
    // removeDatabase expects no QSqlDatabase handle to the connection to remain, so this object's
    // handle is emptied first.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DbConnection::Open()
{
    // The hourglass shows while the GUI thread waits on a database (the login time-out may take a while).
    WaitCursor wait;
    // Each Open starts from a released connection, so changed Settings take effect.
    Close();
    Release();

    switch (Settings.Driver) {
    case DbDriver::Sqlite:
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_database.setDatabaseName(Settings.Database);
        break;
    case DbDriver::SqlServer:
        // A Qt driver named by this variable is used instead of ODBC, with "server/database" as
        // its database name and the query time-out as a connect option.
        if (const QString standIn = EnvText("VANTREL_ERP_SQL_DRIVER"); !standIn.isEmpty()) {
            m_database = QSqlDatabase::addDatabase(standIn, m_connectionName);
            m_database.setDatabaseName(Settings.Server.trimmed() + QLatin1Char('/') + Settings.Database.trimmed());
            m_database.setUserName(Settings.UserName);
            m_database.setPassword(Settings.Password);
            if (QueryTimeout > 0)
                m_database.setConnectOptions(QStringLiteral("Timeout=%1").arg(QueryTimeout));
        } else {
            MssqlOdbcSettings settings = MssqlOdbcSettingsFromEnvironment();
            // QueryTimeout reaches the connection string only when it is positive.
            settings.QueryTimeoutSeconds = QueryTimeout;
            m_database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
            m_database.setDatabaseName(MssqlOdbcConnectionString(Settings, settings));
            m_database.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(settings.LoginTimeoutSeconds));
        }
        break;
    case DbDriver::None: throw Exception(QStringLiteral("No database chosen for the connection"));
    }

    // addDatabase gives an invalid handle when the driver cannot be loaded.
    if (!m_database.isValid()) {
        // The message is read before Release, which empties m_database and its last error with it.
        const QString message = ErrorText(m_database.lastError(), QStringLiteral("Database driver not loaded"));
        Release();
        throw Exception(message);
    }
    if (!m_database.open()) {
        const QString message = ErrorText(m_database.lastError(), QStringLiteral("Cannot open the database"));
        Release();
        throw Exception(message);
    }
}
