/*
 * Prepares one insert statement once and runs it for each row, throwing Exception with the
 * driver's text when a step fails. The constructor prepares it through QSqlQuery and also asks
 * SqliteStatement::Prepare for a direct SQLite statement. It keeps the direct one only when its
 * parameter count matches the count the caller expects.
 */
#include "platform/db/PreparedInsert.h"

QString SqlErrorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    // A driver error with blank text still yields a message that is not empty.
    return text.isEmpty() ? QStringLiteral("Database error") : text;
}

PreparedInsert::PreparedInsert(const QSqlDatabase &database, const QString &sql, int parameterCount)
    : m_parameterCount(parameterCount), m_query(database)
{
    if (!m_query.prepare(sql))
        throw Exception(SqlErrorText(m_query.lastError()));
    m_direct = SqliteStatement::Prepare(database, sql);
    if (m_direct && m_direct->ParameterCount() != parameterCount)
        m_direct.reset();
}

PreparedInsert::~PreparedInsert() = default;

void PreparedInsert::ExecQuery()
{
    const bool inserted = m_query.exec();
    const QString error = inserted ? QString() : SqlErrorText(m_query.lastError());
    // Done with this row: the statement stays prepared for the next one.
    m_query.finish();
    if (!inserted)
        throw Exception(error);
}
