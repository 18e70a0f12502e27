#pragma once

#include "platform/base/Outcome.h"
#include "platform/db/DbConnection.h"
#include "platform/db/SqliteStatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>

// An insert prepared once and then only bound and run again for each row: a load of many rows does not
// prepare the same statement for every row. On a SQLite database of the QSQLITE driver a row whose values
// SQLite binds itself runs there (binding through QSqlQuery costs more than the insert); any other row, or
// another database, goes through QSqlQuery. Either way a row is stored, or refused, as QSqlQuery would.
//
// The insert belongs to the database's connection: it must be destroyed before the connection closes.
class PreparedInsert
{
  public:
    // Prepares sql with parameterCount parameters; the default error with the driver's message when refused.
    static Result<std::unique_ptr<PreparedInsert>> prepare(const QSqlDatabase &database, const QString &sql,
                                                           int parameterCount);
    ~PreparedInsert();
    PreparedInsert(const PreparedInsert &) = delete;
    PreparedInsert &operator=(const PreparedInsert &) = delete;

    // Inserts one row, valueAt(i) (a const QVariant &) giving the value of parameter i from 0; the default
    // error with the driver's message when the row is refused. The insert serves the next row either way.
    template <typename TValueAt> Outcome exec(const TValueAt &valueAt)
    {
        if (m_direct && allBind(valueAt)) {
            const QSqlError error = m_direct->exec(valueAt);
            return error.isValid() ? Outcome::defaultError(sqlErrorText(error)) : Outcome::goOn();
        }
        for (int i = 0; i < m_parameterCount; ++i)
            m_query.bindValue(i, valueAt(i));
        return execQuery();
    }

  private:
    PreparedInsert(const QSqlDatabase &database, int parameterCount);
    template <typename TValueAt> bool allBind(const TValueAt &valueAt) const
    {
        for (int i = 0; i < m_parameterCount; ++i)
            if (!SqliteStatement::binds(valueAt(i)))
                return false;
        return true;
    }
    Outcome execQuery();

    int m_parameterCount;
    QSqlQuery m_query;
    std::unique_ptr<SqliteStatement> m_direct;
};
