#include "publishing/ErpFormQueries.h"

#include "core/ErpPartsQueries.h"
#include "core/ErpProfiles.h"
#include "platform/db/DbConnection.h"

namespace
{
// The rows of a two-column list, each value read with the width the lists have always given it.
QList<CodeItem> readCodeList(DbConnection &connection, const QString &sql, const QString &valueField, int valueWidth,
                             const QString &textField, int textWidth)
{
    const ErpQueryResult result = runErpQuery(connection, sql);
    // A list without its two columns counts as failed, also when it has no row.
    erpColumnValue(result.columns, valueField);
    erpColumnValue(result.columns, textField);
    const auto text = [](const QSqlRecord &row, const QString &field, int width) {
        const PartRowField column{field, PartRowType::Text, width, QString()};
        return erpValueText(partFieldValue(column, erpColumnValue(row, field)));
    };
    QList<CodeItem> items;
    for (const QSqlRecord &row : result.rows)
        items << CodeItem{text(row, textField, textWidth), text(row, valueField, valueWidth)};
    return items;
}

ErpSourceList readCompanyList(DbConnection &connection, const ErpProfileData &profile)
{
    try {
        return readCodeList(connection, erpCompanyStatement(profile), QStringLiteral("CompNo"), 50,
                            QStringLiteral("CompName"), 200);
    } catch (...) {
        return std::nullopt;
    }
}

void runSchemaStatement(DbConnection &connection, const ErpProfileData &profile)
{
    try {
        runErpCommand(connection, erpSchemaStatement(profile));
    } catch (...) {
    }
}
} // namespace

ErpSourceLists readErpSourceLists(DbConnection &connection, const ErpProfileData &profile,
                                  const QList<ErpShowStep> &steps)
{
    ErpSourceLists lists;
    QString firstCompNo;
    for (const ErpShowStep step : steps) {
        switch (step) {
        case ErpShowStep::Schema: runSchemaStatement(connection, profile); break;
        case ErpShowStep::Companies:
            lists.companies = readCompanyList(connection, profile);
            if (lists.companies && !lists.companies->isEmpty())
                firstCompNo = lists.companies->first().value;
            break;
        case ErpShowStep::Warehouses: lists.warehouses = readErpWarehouseList(connection, profile, firstCompNo); break;
        }
    }
    return lists;
}

ErpSourceList readErpWarehouseList(DbConnection &connection, const ErpProfileData &profile, const QString &compNo)
{
    try {
        return readCodeList(connection, erpWarehouseStatement(profile, compNo), QStringLiteral("StockNo"), 50,
                            QStringLiteral("StockName"), 100);
    } catch (...) {
        return std::nullopt;
    }
}

ErpSearchRows runErpSearch(DbConnection &connection, const ErpStatementPair &statements)
{
    ErpSearchRows result;
    result.rows = partRowsOf(runErpQuery(connection, statements.page));
    try {
        const ErpQueryResult total = runErpQuery(connection, statements.count);
        result.total = erpValueInteger(erpFirstValue(total, QStringLiteral("Total")));
    } catch (...) {
        result.countError = std::current_exception();
    }
    return result;
}

ErpStatementsRun runErpStatements(DbConnection &connection, const QStringList &statements)
{
    ErpStatementsRun run;
    for (const QString &statement : statements) {
        if (!statement.isEmpty()) {
            try {
                runErpCommand(connection, statement);
            } catch (...) {
                run.error = std::current_exception();
                return run;
            }
        }
        ++run.written;
    }
    return run;
}
