#include "core/ErpPartsQueries.h"

#include "platform/base/Exception.h"
#include "platform/db/DbConnection.h"

#include <QSqlError>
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
    return QString::number(value.toDouble(), 'g', 15);
}

QString sqlErrorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Database error") : text;
}

// The dealer has always read a missing column in these words.
QString missingColumnText(const QString &name)
{
    return QStringLiteral(": Field '%1' not found").arg(name);
}

QSqlQuery runStatement(DbConnection &connection, const QString &sql)
{
    if (!connection.connected())
        connection.open();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!connection.exec(query, sql))
        throw Exception(sqlErrorText(query.lastError()));
    return query;
}
} // namespace

ErpQueryResult runErpQuery(DbConnection &connection, const QString &sql)
{
    QSqlQuery query = runStatement(connection, sql);
    if (!query.isSelect())
        throw Exception(QStringLiteral(": the command returned no result set"));
    ErpQueryResult result;
    result.columns = query.record();
    result.columns.clearValues();
    while (query.next())
        result.rows << query.record();
    return result;
}

void runErpCommand(DbConnection &connection, const QString &sql)
{
    runStatement(connection, sql);
}

QVariant erpColumnValue(const QSqlRecord &record, const QString &name)
{
    const int column = record.indexOf(name);
    if (column < 0)
        throw Exception(missingColumnText(name));
    return record.value(column);
}

QVariant erpFirstValue(const ErpQueryResult &result, const QString &name)
{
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
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong() : value.toLongLong();
}

QList<PartRowValues> partRowsOf(const ErpQueryResult &result)
{
    const QList<PartRowField> &fields = partRowFields();
    QList<int> columns;
    for (const PartRowField &field : fields) {
        const int column = result.columns.indexOf(field.name);
        if (column < 0)
            throw Exception(missingColumnText(field.name));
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
