#pragma once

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
class TSqliteStatement
{
  public:
    // None when the database is not a SQLite one of the QSQLITE driver or SQLite refuses the statement;
    // the caller then goes through QSqlQuery, which reports the reason.
    static std::unique_ptr<TSqliteStatement> Prepare(const QSqlDatabase &database, const QString &sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement &) = delete;
    TSqliteStatement &operator=(const TSqliteStatement &) = delete;

    // Whether a value is of a kind bound here; others only QSqlQuery binds.
    static bool Binds(const QVariant &value);
    int ParameterCount() const { return FParameterCount; }

    // Runs the statement once with the value of each parameter (each one Binds() takes; valueAt(i) for
    // the parameter i, from 0), which must live until the next run. An invalid error on success, else
    // the error QSqlQuery would give.
    template <typename TValueAt> QSqlError Exec(const TValueAt &valueAt)
    {
        if (!Reset())
            return FError;
        for (int i = 0; i < FParameterCount; ++i)
            if (!Bind(i, valueAt(i)))
                return FError;
        return Step() ? QSqlError() : FError;
    }

  private:
    TSqliteStatement(sqlite3 *connection, sqlite3_stmt *statement);
    // Each false with the error in FError.
    bool Reset();
    bool Bind(int index, const QVariant &value);
    bool Step();
    bool Fail(const char *what, QSqlError::ErrorType type, int code);
    bool GiveUp(const char *what, int result);

    sqlite3 *FConnection;
    sqlite3_stmt *FStatement;
    int FParameterCount;
    QSqlError FError;
};
