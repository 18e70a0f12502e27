#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// A statement run on the SQLite connection of a QSQLITE database, bound and stepped on SQLite itself. For a
// load of many rows QSqlQuery costs several times SQLite's own work: it formats a placeholder name for
// every value bound by position. The values are bound as Qt's driver binds them and a failure reads as
// Qt's driver words it, so a row stored or refused here is stored or refused as through QSqlQuery.
//
// The statement belongs to the connection: it must be destroyed before the database closes.
class SqliteStatement
{
  public:
    // None when the database is not a SQLite one of the QSQLITE driver or SQLite refuses the statement;
    // the caller then goes through QSqlQuery, which reports the reason.
    static std::unique_ptr<SqliteStatement> prepare(const QSqlDatabase &database, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Whether a value is of a kind bound here; others only QSqlQuery binds.
    static bool binds(const QVariant &value);
    int parameterCount() const { return m_parameterCount; }

    // Runs the statement once with the value of each parameter (each one binds() takes; valueAt(i) for
    // the parameter i, from 0), which must live until the next run. An invalid error on success, else
    // the error QSqlQuery would give.
    template <typename TValueAt> QSqlError exec(const TValueAt &valueAt)
    {
        if (!reset())
            return m_error;
        // Room for every text in UTF-8 first: the texts are bound where they lie until the statement has run.
        qsizetype room = 0;
        for (int i = 0; i < m_parameterCount; ++i)
            room += utf8Room(valueAt(i));
        char *texts = textRoom(room);
        for (int i = 0; i < m_parameterCount; ++i)
            if (!bind(i, valueAt(i), texts))
                return m_error;
        return step() ? QSqlError() : m_error;
    }

  private:
    SqliteStatement(sqlite3 *connection, sqlite3_stmt *statement);
    // Each false with the error in m_error.
    bool reset();
    // The most bytes the value's text takes in UTF-8, 0 for a value of another kind.
    static qsizetype utf8Room(const QVariant &value);
    char *textRoom(qsizetype bytes);
    // Binds the value; a text goes in UTF-8 at texts, which moves on past it.
    bool bind(int index, const QVariant &value, char *&texts);
    bool step();
    bool fail(const char *what, QSqlError::ErrorType type, int code);
    bool giveUp(const char *what, int result);

    sqlite3 *m_connection;
    sqlite3_stmt *m_statement;
    int m_parameterCount;
    QSqlError m_error;
    QByteArray m_texts; // the UTF-8 of the texts bound for the current run
};
