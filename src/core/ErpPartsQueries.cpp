/*
 * Runs ERP statements through Qt SQL and reads their results. runStatement opens the connection
 * when it is closed and executes; runErpQuery copies the header and every row into an
 * ErpQueryResult. The value helpers and partRowsOf then turn those QVariants into text, integers
 * and part rows, and all of them report a missing column with the same default error.
 */
#include "core/ErpPartsQueries.h"

#include "platform/db/DbConnection.h"

#include <QSqlQuery>

namespace
{
bool isFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QString shortestNumber(const QVariant &value)
{
    // 'g' with 15 significant digits drops trailing zeros and stays within a double's exact
    // digits, so 12.0 gives "12" and 0.1 gives "0.1".
    return QString::number(value.toDouble(), 'g', 15);
}

// The dealer has always read a missing column in these words.
Outcome missingColumn(const QString &name)
{
    return Outcome::defaultError(QStringLiteral(": Field '%1' not found").arg(name));
}

Result<QSqlQuery> runStatement(DbConnection &connection, const QString &sql)
{
    if (!connection.connected())
        if (Outcome opened = connection.open(); !opened.goesOn())
            return opened;
    QSqlQuery query(connection.database());
    // LowPrecisionDouble makes numeric columns arrive as doubles, the case erpValueText formats
    // through shortestNumber.
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (Outcome ran = connection.exec(query, sql); !ran.goesOn())
        return ran;
    return query;
}
} // namespace

Result<ErpQueryResult> runErpQuery(DbConnection &connection, const QString &sql)
{
    Result<QSqlQuery> ran = runStatement(connection, sql);
    if (!ran.goesOn())
        return ran.outcome();
    QSqlQuery &query = *ran;
    if (!query.isSelect())
        return Outcome::defaultError(QStringLiteral(": the command returned no result set"));
    ErpQueryResult result;
    result.columns = query.record();
    // Clearing the values keeps only column names and types, so columns still describes the result
    // when no row follows.
    result.columns.clearValues();
    while (query.next())
        result.rows << query.record();
    return result;
}

Outcome runErpCommand(DbConnection &connection, const QString &sql)
{
    return runStatement(connection, sql).outcome();
}

Result<QVariant> erpColumnValue(const QSqlRecord &record, const QString &name)
{
    const int column = record.indexOf(name);
    if (column < 0)
        return missingColumn(name);
    return record.value(column);
}

Result<QVariant> erpFirstValue(const ErpQueryResult &result, const QString &name)
{
    // With no rows the value-less header record is read: a null when the column exists, the
    // missing-column error when it does not.
    return erpColumnValue(result.rows.isEmpty() ? result.columns : result.rows.first(), name);
}

QString erpValueText(const QVariant &value)
{
    if (isNullValue(value))
        return {};
    return isFloating(value) ? shortestNumber(value) : value.toString();
}

qint64 erpValueInteger(const QVariant &value)
{
    // Strings are trimmed before conversion; other types use QVariant's own conversion, and a
    // failed conversion reads 0.
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong() : value.toLongLong();
}

Result<QList<PartRowValues>> partRowsOf(const ErpQueryResult &result)
{
    const QList<PartRowField> &fields = partRowFields();
    QList<int> columns;
    // Column positions are looked up once in the header and reused for every row; the first field
    // the result lacks ends the call before any row is read.
    for (const PartRowField &field : fields) {
        const int column = result.columns.indexOf(field.name);
        if (column < 0)
            return missingColumn(field.name);
        columns << column;
    }
    QList<PartRowValues> rows;
    rows.reserve(result.rows.size());
    for (const QSqlRecord &record : result.rows) {
        PartRowValues row(fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            row[i] = partFieldValue(fields.at(i), record.value(columns.at(i)));
        rows << row;
    }
    return rows;
}
