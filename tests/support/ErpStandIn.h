#pragma once

#include <QString>
#include <QStringList>

// A stand-in for the dealers' SQL Server ERP databases: a Qt SQL driver that runs the ERP statements over
// SQLite fixture files (tests/support/ErpFixture.h) after rewriting the few T-SQL constructs they use.
//
// Use in a test:
//     useErpStandIn();                         // registers the driver, routes MSSQL connections to it
//     TErpFixture erp(TErpProduct::Wexel, tempDir.path());
//     connection.Settings = erp.connectionSettings();  // Server: the folder, Database: the file name
//
// MSSQL connections opened while VANTREL_ERP_SQL_DRIVER names this driver open the file "<Server>/<Database>"
// (which must exist: a missing database fails like an unknown catalog). When the fixture holds a table
// StandInLogins(UserName, Password) the user name and password must match one of its rows. A statement run
// on a thread other than the one that opened its connection fails, as Qt SQL does not allow that use.
//
// Rewriting (outside string literals): "dbo." is dropped, isnull( becomes ifnull(,
// Convert(numeric(p,s),x) becomes CAST(x AS REAL), "+" next to a string literal becomes "||", and
// "select top N <rest>" becomes "select <rest> LIMIT N". The block
//     if not exists(<lookup of table T and column C>) begin ALTER TABLE [dbo.]T ADD C int NOT NULL
//     CONSTRAINT <name> DEFAULT <value> end
// checks the column through PRAGMA table_info, adds it (NOT NULL DEFAULT <value>) when missing and records
// the constraint in the fixture's table StandInDefaultConstraints(ConstraintName, TableName, ColumnName,
// DefaultValue); a constraint name already taken fails as SQL Server would.
inline constexpr char ErpStandInDriverName[] = "VANTREL_ERP_STANDIN";

void registerErpStandInDriver();
// Registers the driver and sets VANTREL_ERP_SQL_DRIVER so DbConnection's MSSQL connections use it.
void useErpStandIn();

// Every statement the stand-in received, as sent (before rewriting), across connections and threads.
QStringList erpStandInStatements();
void clearErpStandInStatements();

// Statements containing `fragment` fail with `message` (as a database error) until cleared.
void setErpStandInFailure(const QString &fragment, const QString &message);
// The driver's words for such a failure: the stand-in gives message as the driver's and the database's text,
// as ODBC gives both.
QString erpStandInFailureText(const QString &message);
void clearErpStandInFailures();

// Statements containing `fragment` never answer, like a server that has stopped answering: each waits until
// its connection's statement time limit (DbConnection::QueryTimeout, the connect option "Timeout=<seconds>")
// runs out and then fails as FreeTDS does ("Timeout expired"), or, without a limit, until the hang is cleared
// (then it runs), or until the statement is cancelled through its handle (then it fails as FreeTDS does,
// "Operation was cancelled"). erpStandInHanging tells how many statements wait in a hang right now.
void setErpStandInHang(const QString &fragment);
void clearErpStandInHangs();
int erpStandInHanging();

// The SQLite text of a T-SQL statement (the schema block excepted, which the driver runs itself).
QString rewriteErpSqlForSQLite(const QString &sql);

struct ErpSchemaBlock {
    QString checkTable;
    QString checkColumn;
    QString table;
    QString column;
    QString type;
    QString constraint;
    QString defaultValue;
};
// Recognises the "if not exists(...) begin ALTER TABLE ... end" block.
bool parseErpSchemaBlock(const QString &sql, ErpSchemaBlock &block);
