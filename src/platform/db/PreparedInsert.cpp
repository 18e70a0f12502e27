/*
 * Prepares an insert once through QSqlQuery and, where Qt's SQLite driver lets SqliteStatement
 * prepare the same text with the same parameter count, also keeps that direct statement; each row
 * then runs through whichever of the two the header's exec picks.
 */
#include "platform/db/PreparedInsert.h"

PreparedInsert::PreparedInsert(const QSqlDatabase &database, int parameterCount)
    : m_parameterCount(parameterCount), m_query(database)
{
}

Result<std::unique_ptr<PreparedInsert>> PreparedInsert::prepare(const QSqlDatabase &database, const QString &sql,
                                                                int parameterCount)
{
    std::unique_ptr<PreparedInsert> insert(new PreparedInsert(database, parameterCount));
    // Only QSqlQuery's prepare can refuse the insert; a direct statement that cannot be prepared
    // just leaves every row on QSqlQuery.
    if (!insert->m_query.prepare(sql))
        return Outcome::defaultError(sqlErrorText(insert->m_query.lastError()));
    insert->m_direct = SqliteStatement::prepare(database, sql);
    // With a different parameter count the direct statement would bind the values wrongly, so it
    // is dropped and every row goes through QSqlQuery.
    if (insert->m_direct && insert->m_direct->parameterCount() != parameterCount)
        insert->m_direct.reset();
    return insert;
}

PreparedInsert::~PreparedInsert() = default;

Outcome PreparedInsert::execQuery()
{
    const bool inserted = m_query.exec();
    const QString error = inserted ? QString() : sqlErrorText(m_query.lastError());
    // Done with this row: the statement stays prepared for the next one.
    m_query.finish();
    return inserted ? Outcome::goOn() : Outcome::defaultError(error);
}
