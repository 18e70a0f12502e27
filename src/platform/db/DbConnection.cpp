/*
 * Builds and owns one Qt SQL connection for each object, under a name unique in the process. It
 * turns the settings into a driver choice and, for SQL Server, into an ODBC connection string
 * whose defaults come from the environment. open chooses and sets up the driver, then opens it; on
 * any failure it releases the registration, so the next open starts from nothing. exec runs
 * statements and, when a StatementCancel is shared in, registers the running statement's cancel
 * through begin and clears it through end, so a cancel from another thread reaches only the
 * statement under way.
 */
#include "platform/db/DbConnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUuid>

#include <sql.h>

namespace
{

// Qt keeps its connections by name, process-wide: each connection object takes a name no other one has.
QString newConnectionName()
{
    // A fresh UUID for each object gives it its own entry in Qt's registry of connections.
    return QStringLiteral("DbConnection#") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString envText(const char *name)
{
    // Trimmed so that a variable holding only blanks counts as unset for the callers, which test
    // isEmpty.
    return qEnvironmentVariable(name).trimmed();
}

// ODBC attribute values that could be mistaken for syntax go inside braces, with '}' doubled.
QString odbcValue(const QString &value)
{
    // Example: a;b becomes {a;b} and x}y becomes {x}}y}; a value with a blank at either end is
    // braced with the blank kept, and a plain host passes unchanged.
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                             value.contains(QLatin1Char('}')) || value != value.trimmed();
    if (!needsBraces)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

// Blank driver text counts as none, so the caller's fallback is shown instead of an empty message.
QString errorText(const QSqlError &error, const QString &fallback)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? fallback : text;
}

// How to cancel the statement a query is about to run, from another thread: through ODBC for the SQL Server
// driver, through the cancel another driver hands out as the statement's handle; none when neither.
std::function<void()> statementCanceller(const QSqlDatabase &database, const QSqlQuery &query)
{
    const QVariant handle = query.result()->handle();
    // A driver that hands out its own cancel as a std::function is taken before the ODBC route.
    if (handle.metaType() == QMetaType::fromType<std::function<void()>>())
        return handle.value<std::function<void()>>();
    if (database.driverName() == QLatin1String("QODBC") && handle.metaType() == QMetaType::fromType<SQLHANDLE>()) {
        const SQLHANDLE statement = *static_cast<const SQLHANDLE *>(handle.constData());
        // A null statement handle leaves nothing to cancel, so no canceller is made for it.
        if (statement)
            return [statement] { SQLCancel(statement); };
    }
    // An empty function: begin still stores it, and a later cancel then only marks the statements
    // cancelled without touching the one running.
    return {};
}

} // namespace

QString sqlErrorText(const QSqlError &error)
{
    return errorText(error, QStringLiteral("Database error"));
}

// The flag is set under the same lock begin and end take, so a begin that comes later refuses, and
// end cannot clear m_running while it is being called; a second cancel does nothing.
void StatementCancel::cancel()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_running)
        m_running();
}

// Refusing here means exec never runs a statement that comes after a cancel.
bool StatementCancel::begin(std::function<void()> cancel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_cancelled)
        return false;
    m_running = std::move(cancel);
    return true;
}

// Cleared right after the statement has run, so a later cancel does not reach a handle whose
// statement has ended.
void StatementCancel::end()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = nullptr;
}

// Each value is taken from the environment only when set: empty text keeps the default driver or
// version, and a login time-out that is not a number, or is 0 or below, keeps the default of 5
// seconds.
MssqlOdbcSettings mssqlOdbcSettingsFromEnvironment()
{
    MssqlOdbcSettings settings;
    if (const QString driver = envText("VANTREL_MSSQL_ODBC_DRIVER"); !driver.isEmpty())
        settings.driver = driver;
    if (const QString version = envText("VANTREL_MSSQL_TDS_VERSION"); !version.isEmpty())
        settings.tdsVersion = version;
    bool ok = false;
    const int timeout = envText("VANTREL_MSSQL_LOGIN_TIMEOUT").toInt(&ok);
    if (ok && timeout > 0)
        settings.loginTimeoutSeconds = timeout;
    return settings;
}

QString mssqlOdbcConnectionString(const DbConnectionSettings &connection, const MssqlOdbcSettings &settings)
{
    QStringList parts;
    parts << QLatin1String("DRIVER={") + settings.driver + QLatin1Char('}');

    QString server = connection.server.trimmed();
    QString port;
    const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
    // Example: db1,1433 gives SERVER=db1 and PORT=1433; db1\inst,1433 stays whole because it names
    // an instance, and db1,abc or db1,0 stays whole because the part after the last comma is no
    // positive number.
    if (comma > 0 && !server.contains(QLatin1Char('\\'))) {
        bool ok = false;
        const int number = server.mid(comma + 1).trimmed().toInt(&ok);
        if (ok && number > 0) {
            port = QString::number(number);
            server = server.left(comma).trimmed();
        }
    }
    parts << QLatin1String("SERVER=") + odbcValue(server);
    if (!port.isEmpty())
        parts << QLatin1String("PORT=") + port;
    parts << QLatin1String("DATABASE=") + odbcValue(connection.database);

    // A trusted connection sends neither UID nor PWD, so the user name and password in the
    // settings are not used.
    if (connection.osAuthentication) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << QLatin1String("UID=") + odbcValue(connection.userName);
        parts << QLatin1String("PWD=") + odbcValue(connection.password);
    }
    if (!settings.tdsVersion.isEmpty())
        parts << QLatin1String("TDS_Version=") + settings.tdsVersion;
    parts << QStringLiteral("ClientCharset=UTF-8");
    // FreeTDS takes its configuration keys in the connection string too; "timeout" is its query time-out.
    if (settings.queryTimeoutSeconds > 0)
        parts << QStringLiteral("Timeout=%1").arg(settings.queryTimeoutSeconds);
    // Entries are joined with ';' and no trailing one; the values passed through odbcValue are
    // braced when they hold ';', so they cannot split an entry.
    return parts.join(QLatin1Char(';'));
}

// The name stays fixed for the object's life; each open registers a Qt connection under it, and
// release removes it.
DbConnection::DbConnection(QObject *owner) : QObject(owner), m_connectionName(newConnectionName()) {}

DbConnection::~DbConnection()
{
    release();
}

bool DbConnection::connected() const
{
    // isValid comes first, because after release m_database is a default QSqlDatabase.
    return m_database.isValid() && m_database.isOpen();
}

void DbConnection::close()
{
    // The connection stays registered under its name; only release removes it, which open and the
    // destructor call.
    if (m_database.isValid())
        m_database.close();
}

Outcome DbConnection::startTransaction()
{
    // Checked first, so a closed connection gives this message and not the driver's.
    if (!connected())
        return Outcome::defaultError(QStringLiteral("Connection is not open"));
    if (!m_database.transaction())
        return Outcome::defaultError(errorText(m_database.lastError(), QStringLiteral("Cannot start a transaction")));
    return Outcome::goOn();
}

Outcome DbConnection::commit()
{
    if (!connected())
        return Outcome::defaultError(QStringLiteral("Connection is not open"));
    if (!m_database.commit())
        return Outcome::defaultError(
            errorText(m_database.lastError(), QStringLiteral("Cannot commit the transaction")));
    return Outcome::goOn();
}

Outcome DbConnection::exec(QSqlQuery &query, const QString &sql)
{
    const auto failed = [&query] { return Outcome::defaultError(sqlErrorText(query.lastError())); };
    // Without a StatementCancel the sql runs at once, with no prepare step and nothing to cancel.
    if (!statementCancel)
        return query.exec(sql) ? Outcome::goOn() : failed();
    // Prepared first, so the statement's handle is known before it runs and a cancel can reach it there.
    if (!query.prepare(sql))
        return failed();
    // The canceller may be empty; begin is still called, so that a cancel made earlier stops this
    // statement before it runs.
    if (!statementCancel->begin(statementCanceller(m_database, query)))
        return Outcome::defaultError(QStringLiteral("The statement was cancelled"));
    // A cancel that comes after begin but before the driver has sent the statement finds nothing to cancel: the
    // statement then runs to its end or its time limit.
    const bool done = query.exec();
    // end is called as soon as exec returns, whether the statement succeeded or failed, so no
    // cancel stays registered past its statement.
    statementCancel->end();
    return done ? Outcome::goOn() : failed();
}

// Returns at once when nothing is registered, so the call from the destructor after a failed open
// does nothing. m_database is emptied before removeDatabase, so no QSqlDatabase still refers to
// the name when it is removed.
void DbConnection::release()
{
    if (!m_database.isValid())
        return;
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

Outcome DbConnection::open()
{
    // Any earlier registration under this name is removed before addDatabase reuses the name.
    close();
    release();

    switch (connectionSettings.driver) {
    case DbDriver::Sqlite:
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_database.setDatabaseName(connectionSettings.database);
        break;
    case DbDriver::SqlServer:
        // A driver named in the environment serves SQL Server in place of QODBC, with server and
        // database joined by '/' as its database name.
        if (const QString standIn = envText("VANTREL_ERP_SQL_DRIVER"); !standIn.isEmpty()) {
            m_database = QSqlDatabase::addDatabase(standIn, m_connectionName);
            m_database.setDatabaseName(connectionSettings.server.trimmed() + QLatin1Char('/') +
                                       connectionSettings.database.trimmed());
            m_database.setUserName(connectionSettings.userName);
            m_database.setPassword(connectionSettings.password);
            if (queryTimeout > 0)
                m_database.setConnectOptions(QStringLiteral("Timeout=%1").arg(queryTimeout));
        } else {
            MssqlOdbcSettings settings = mssqlOdbcSettingsFromEnvironment();
            settings.queryTimeoutSeconds = queryTimeout;
            m_database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
            m_database.setDatabaseName(mssqlOdbcConnectionString(connectionSettings, settings));
            // Always set, since loginTimeoutSeconds is either the positive value from the
            // environment or the default.
            m_database.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(settings.loginTimeoutSeconds));
        }
        break;
    // Returns before any addDatabase, and release above has already run, so nothing stays
    // registered.
    case DbDriver::None: return Outcome::defaultError(QStringLiteral("No database chosen for the connection"));
    }

    if (!m_database.isValid()) {
        // The message is taken before release, because release replaces m_database and its
        // lastError goes with it.
        const QString message = errorText(m_database.lastError(), QStringLiteral("Database driver not loaded"));
        release();
        return Outcome::defaultError(message);
    }
    if (!m_database.open()) {
        // The failed registration is removed too, so a failed open leaves connected() false and
        // nothing under the name.
        const QString message = errorText(m_database.lastError(), QStringLiteral("Cannot open the database"));
        release();
        return Outcome::defaultError(message);
    }
    return Outcome::goOn();
}
