#include "platform/db/PreparedInsert.h"

QString sqlErrorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Database error") : text;
}

PreparedInsert::PreparedInsert(const QSqlDatabase &database, const QString &sql, int parameterCount)
    : m_parameterCount(parameterCount), m_query(database)
{
    if (!m_query.prepare(sql))
        throw Exception(sqlErrorText(m_query.lastError()));
    m_direct = SqliteStatement::prepare(database, sql);
    if (m_direct && m_direct->parameterCount() != parameterCount)
        m_direct.reset();
}

PreparedInsert::~PreparedInsert() = default;

void PreparedInsert::execQuery()
{
    const bool inserted = m_query.exec();
    const QString error = inserted ? QString() : sqlErrorText(m_query.lastError());
    // Done with this row: the statement stays prepared for the next one.
    m_query.finish();
    if (!inserted)
        throw Exception(error);
}
