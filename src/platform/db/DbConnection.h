#pragma once

#include "platform/base/Outcome.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QSqlError;
class QSqlQuery;

// The driver's words for a failure, or "Database error" when it has none.
QString sqlErrorText(const QSqlError &error);

// Where a database connection goes: the kind of database and what reaches it.
enum class DbDriver { None, SqlServer, Sqlite };
struct DbConnectionSettings {
    DbDriver driver = DbDriver::None;
    QString server{};   // SQL Server: "host", "host,port" or "host\instance"
    QString database{}; // SQL Server: the database's name; SQLite: the file
    QString userName{}; // SQL Server authentication only
    QString password{};
    bool osAuthentication = false; // SQL Server: the system's login in place of a user name and password

    bool operator==(const DbConnectionSettings &) const = default;
};

// Cancels the statements of a connection from another thread, for work that is asked to stop: once cancel()
// has been called, the statement running on the connection fails soon after (the SQL Server driver through
// ODBC's SQLCancel, another driver through a cancel its statement handle carries as a std::function<void()>)
// and every later statement fails at once. Shared by the connection and whoever may stop its work.
class StatementCancel
{
  public:
    // Any thread; never blocks on the database.
    void cancel();

  private:
    friend class DbConnection;
    // Registers the cancel of the statement about to run, or false when cancelled already.
    bool begin(std::function<void()> cancel);
    void end();

    std::mutex m_lock;
    bool m_cancelled = false;
    std::function<void()> m_running; // cancels the statement under way
};

// A database connection on its settings.
//
// How the settings reach a Qt SQL driver:
//  - SqlServer: the QODBC driver with an ODBC connection string for SQL Server through FreeTDS
//    (see mssqlOdbcConnectionString). A login time-out applies, so an unreachable server fails within
//    seconds instead of hanging the GUI thread. A statement time limit (QueryTimeout) applies where the
//    connection's owner sets one.
//  - Sqlite: the QSQLITE driver on the Database file (relative names resolve against the
//    current folder; the file is created when missing).
//  - None: opening fails; a connection goes nowhere until it is told where.
//
// Environment (all optional):
//  VANTREL_MSSQL_ODBC_DRIVER   ODBC driver name as registered in odbcinst.ini (default "FreeTDS")
//  VANTREL_MSSQL_TDS_VERSION   TDS protocol version handed to FreeTDS (default "7.3")
//  VANTREL_MSSQL_LOGIN_TIMEOUT seconds before a login attempt gives up (default 5)
//  VANTREL_ERP_SQL_DRIVER      name of another Qt SQL driver that serves the MSSQL connections in place of
//                              QODBC. The tests use it for the ERP stand-in: the connection then opens that
//                              driver with the database name "<Server>/<Database>" (Server names the
//                              fixture folder, Database the fixture file inside it) and the user name and
//                              password of the settings; a statement time limit reaches it as the connect
//                              option "Timeout=<seconds>".
//
// Each connection owns a QSqlDatabase of a unique connection name. A connection is used by one thread at a
// time (a worker thread creates and owns its own connection); queries take the handle from Database().
class DbConnection : public QObject
{
    Q_OBJECT
  public:
    explicit DbConnection(QObject *owner = nullptr);
    ~DbConnection() override;

    DbConnectionSettings connectionSettings;
    // Seconds a statement may wait for the server before it fails with the driver's time-out error; 0 waits
    // as long as the server takes. Read by Open. Qt's ODBC driver has no per-statement setting, so for MSSQL
    // this is FreeTDS's own query time-out ("Timeout" in the connection string): it applies to every wait of
    // the connection for the server. When it runs out FreeTDS cancels the statement on the server and waits
    // as long again for the cancel to be taken; a server that takes nothing is given up after twice the time.
    int queryTimeout = 0;

    // Opens with the current settings; an open connection is closed first. The default error with the
    // driver's message when the database cannot be reached.
    Outcome open();
    // Closes the connection; statements prepared on it can't run again.
    void close();
    bool connected() const;

    // Many statements in one transaction: SQLite then waits for the disk once at the commit instead of
    // once per statement. Both end in the default error with the driver's message when the database refuses.
    Outcome startTransaction();
    Outcome commit();

    QSqlDatabase database() const { return m_database; }

    // Statements run through exec() can be cancelled through this from another thread (none: they can't).
    // Set by the thread that owns the connection, before it runs any statement.
    std::shared_ptr<StatementCancel> statementCancel;
    // Runs sql on query, a query of this connection; the default error with the driver's words for query's
    // error, or "The statement was cancelled" when the statements were cancelled before this one began.
    Outcome exec(QSqlQuery &query, const QString &sql);

  private:
    void release();

    QString m_connectionName;
    QSqlDatabase m_database;
};

// How SQL Server settings become an ODBC connection string; the defaults come from the environment.
struct MssqlOdbcSettings {
    QString driver = QStringLiteral("FreeTDS");
    QString tdsVersion = QStringLiteral("7.3");
    int loginTimeoutSeconds = 5;
    int queryTimeoutSeconds = 0; // 0: none; not taken from the environment (the connection's owner sets it)
};
MssqlOdbcSettings mssqlOdbcSettingsFromEnvironment();

// "DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=db;UID=user;PWD=secret;TDS_Version=7.3;ClientCharset=UTF-8"
// A server written "host,port" gets its own PORT entry; "host\instance" is handed over as it stands.
// OS authentication asks for a trusted connection (Kerberos as far as FreeTDS supports it) and sends no user.
// Values containing ';', '{', '}' or blanks at either end are enclosed in braces. A query time-out adds
// ";Timeout=<seconds>" at the end.
QString mssqlOdbcConnectionString(const DbConnectionSettings &connection, const MssqlOdbcSettings &settings);
