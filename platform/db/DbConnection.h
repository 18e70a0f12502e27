#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A database connection configured the way the ERP and work-database code describes it: a list of
// "Name=Value" parameters ("DriverID=MSSQL", "Pooled=False", "Server=...", "Database=...",
// "User_Name=..."/"Password=..." or "OSAuthent=Yes"; "DriverID=SQLite" with "Database=<file>").
//
// How the parameters reach a Qt SQL driver:
//  - DriverID=MSSQL: the QODBC driver with an ODBC connection string for SQL Server through FreeTDS
//    (see MssqlOdbcConnectionString). A login time-out applies, so an unreachable server fails within
//    seconds instead of hanging the GUI thread. A statement time limit (QueryTimeout) applies where the
//    connection's owner sets one.
//  - DriverID=SQLite: the QSQLITE driver on the "Database" file (relative names resolve against the
//    current folder; the file is created when missing).
//
// Environment (all optional):
//  VANTREL_MSSQL_ODBC_DRIVER   ODBC driver name as registered in odbcinst.ini (default "FreeTDS")
//  VANTREL_MSSQL_TDS_VERSION   TDS protocol version handed to FreeTDS (default "7.3")
//  VANTREL_MSSQL_LOGIN_TIMEOUT seconds before a login attempt gives up (default 5)
//  VANTREL_ERP_SQL_DRIVER      name of another Qt SQL driver that serves the MSSQL connections in place of
//                              QODBC. The tests use it for the ERP stand-in: the connection then opens that
//                              driver with the database name "<Server>/<Database>" (Server names the
//                              fixture folder, Database the fixture file inside it) and the user name and
//                              password of the parameters; a statement time limit reaches it as the connect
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

    QStringList Params;       // "Name=Value" entries, in the order they were added
    bool LoginPrompt = false; // kept for the callers' sake: no login dialog is ever shown
    // Seconds a statement may wait for the server before it fails with the driver's time-out error; 0 waits
    // as long as the server takes. Read by Open. Qt's ODBC driver has no per-statement setting, so for MSSQL
    // this is FreeTDS's own query time-out ("Timeout" in the connection string): it applies to every wait of
    // the connection for the server. When it runs out FreeTDS cancels the statement on the server and waits
    // as long again for the cancel to be taken; a server that takes nothing is given up after twice the time.
    int QueryTimeout = 0;

    // Opens with the current parameters; an open connection is closed first. Raises Exception with the
    // driver's message when the database cannot be reached.
    void Open();
    // Closes the connection and, before that, every data set on it (Closing is emitted first).
    void Close();
    bool Connected() const;

    // Many statements in one transaction: SQLite then waits for the disk once at the commit instead of
    // once per statement. Both raise Exception with the driver's message when the database refuses.
    void StartTransaction();
    void Commit();

    // The value of a parameter (name compared without regard to case), empty when absent.
    QString ParamValue(const QString &name) const;

    QSqlDatabase Database() const { return m_database; }

  signals:
    void Closing();

  private:
    void Release();

    QString m_connectionName;
    QSqlDatabase m_database;
};

// How MSSQL parameters become an ODBC connection string; the defaults come from the environment.
struct MssqlOdbcSettings {
    QString Driver = QStringLiteral("FreeTDS");
    QString TdsVersion = QStringLiteral("7.3");
    int LoginTimeoutSeconds = 5;
    int QueryTimeoutSeconds = 0; // 0: none; not taken from the environment (the connection's owner sets it)
};
MssqlOdbcSettings MssqlOdbcSettingsFromEnvironment();

// The value of a "Name=Value" parameter list entry (name without regard to case), empty when absent.
QString ConnectionParamValue(const QStringList &params, const QString &name);

// "DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=db;UID=user;PWD=secret;TDS_Version=7.3;ClientCharset=UTF-8"
// A server written "host,port" gets its own PORT entry; "host\instance" is handed over as it stands.
// "OSAuthent=Yes" asks for a trusted connection (Kerberos as far as FreeTDS supports it) and sends no user.
// Values containing ';', '{', '}' or blanks at either end are enclosed in braces. A query time-out adds
// ";Timeout=<seconds>" at the end.
QString MssqlOdbcConnectionString(const QStringList &params, const MssqlOdbcSettings &settings);
