/*
 * Runs SQL on a DbConnection and turns the results into part rows and texts. RunStatement opens
 * the connection when needed and throws on a failed statement. RunErpQuery keeps the column layout
 * and each row's record. ErpColumnValue, ErpFirstValue and PartRowsOf look columns up by name and
 * throw the same missing-column message when one is absent. PartRowValue converts each value to
 * the type and width its part-row field asks for.
 */
#include "core/ErpPartsQueries.h"

#include "platform/base/Abort.h"
#include "platform/db/DbConnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace
{
bool IsFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool IsNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QString ShortestNumber(const QVariant &value)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints "0.3" rather than
    // 0.30000000000000004.
    return QString::number(value.toDouble(), 'g', 15);
}

QString SqlErrorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Database error") : text;
}

// The dealer has always read a missing column in these words.
QString MissingColumnText(const QString &name)
{
    return QStringLiteral(": Field '%1' not found").arg(name);
}

QSqlQuery RunStatement(DbConnection &connection, const QString &sql)
{
    if (!connection.Connected())
        connection.Open();
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    // Decimals come back as double rather than exact text, which IsFloating and ShortestNumber
    // then handle.
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.exec(sql))
        throw Exception(SqlErrorText(query.lastError()));
    return query;
}
} // namespace

ErpQueryResult RunErpQuery(DbConnection &connection, const QString &sql)
{
    QSqlQuery query = RunStatement(connection, sql);
    if (!query.isSelect())
        throw Exception(QStringLiteral(": the command returned no result set"));
    ErpQueryResult result;
    result.Columns = query.record();
    // Columns keeps only the layout, with its values cleared, so lookups by name still work when
    // no row came back.
    result.Columns.clearValues();
    while (query.next())
        result.Rows << query.record();
    return result;
}

void RunErpCommand(DbConnection &connection, const QString &sql)
{
    RunStatement(connection, sql);
}

QVariant ErpColumnValue(const QSqlRecord &record, const QString &name)
{
    const int column = record.indexOf(name);
    if (column < 0)
        throw Exception(MissingColumnText(name));
    return record.value(column);
}

QVariant ErpFirstValue(const ErpQueryResult &result, const QString &name)
{
    // Without rows the name is checked against the cleared layout, which gives a null value
    // instead of an error; a missing column still throws.
    return ErpColumnValue(result.Rows.isEmpty() ? result.Columns : result.Rows.first(), name);
}

QString ErpValueText(const QVariant &value)
{
    if (IsNullValue(value))
        return {};
    return IsFloating(value) ? ShortestNumber(value) : value.toString();
}

qint64 ErpValueInteger(const QVariant &value)
{
    // Text is trimmed first so " 42 " reads as 42; text that is not a number gives 0.
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong() : value.toLongLong();
}

QVariant PartRowValue(const QVariant &value, PartRowType type, int width)
{
    if (IsNullValue(value))
        return {};
    switch (type) {
    case PartRowType::Text: {
        QString text = IsFloating(value) ? ShortestNumber(value) : value.toString();
        // A width of 0 or less means no limit.
        if (width > 0 && text.size() > width)
            text.truncate(width);
        return text;
    }
    case PartRowType::Int32: return value.toInt();
    case PartRowType::Int64: return value.toLongLong();
    case PartRowType::Decimal: {
        const double number = value.toDouble();
        // Rounds to six decimals, e.g. 1.23456789 becomes 1.234568; magnitudes of 1e12 and above
        // are left unchanged.
        return std::abs(number) < 1e12 ? std::round(number * 1e6) / 1e6 : number;
    }
    }
    return value;
}

QList<PartRowValues> PartRowsOf(const ErpQueryResult &result)
{
    const QList<PartRowField> &fields = PartRowFields();
    QList<int> columns;
    // Every column is resolved before any row is read, so a missing column throws even for an
    // empty result.
    for (const PartRowField &field : fields) {
        const int column = result.Columns.indexOf(field.Name);
        if (column < 0)
            throw Exception(MissingColumnText(field.Name));
        columns << column;
    }
    QList<PartRowValues> rows;
    rows.reserve(result.Rows.size());
    for (const QSqlRecord &record : result.Rows) {
        PartRowValues row(fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            row[i] = PartRowValue(record.value(columns.at(i)), fields.at(i).Type, fields.at(i).Width);
        rows << row;
    }
    return rows;
}
