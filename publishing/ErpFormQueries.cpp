/*
 * Database reads and writes that the ERP search forms run on a worker connection: the company and
 * warehouse lists, the page and count of a search, and a batch of statements. List reads turn any
 * failure into an empty optional, a failing schema statement is ignored, a failing count is kept
 * beside the rows, and a batch stops at its first failing statement. ReadErpSourceLists runs the
 * steps in the order the form gives, so the warehouse list is filtered by the first company only
 * when a company step came before it.
 */
#include "publishing/ErpFormQueries.h"

#include "core/ErpPartsQueries.h"
#include "core/ErpProfiles.h"
#include "platform/db/DbConnection.h"

namespace
{
// The rows of a two-column list, each value read with the width the lists have always given it.
QList<CodeItem> ReadCodeList(DbConnection &connection, const QString &sql, const QString &valueField, int valueWidth,
                             const QString &textField, int textWidth)
{
    const ErpQueryResult result = RunErpQuery(connection, sql);
    // A list without its two columns counts as failed, also when it has no row.
    ErpColumnValue(result.Columns, valueField);
    ErpColumnValue(result.Columns, textField);
    // Each cell is read as text of a fixed width, e.g. CompNo with 50 and CompName with 200.
    const auto text = [](const QSqlRecord &row, const QString &field, int width) {
        return ErpValueText(PartRowValue(ErpColumnValue(row, field), PartRowType::Text, width));
    };
    QList<CodeItem> items;
    for (const QSqlRecord &row : result.Rows)
        items << CodeItem{text(row, textField, textWidth), text(row, valueField, valueWidth)};
    return items;
}

ErpSourceList ReadCompanyList(DbConnection &connection, const ErpProfileData &profile)
{
    try {
        return ReadCodeList(connection, ErpCompanyStatement(profile), QStringLiteral("CompNo"), 50,
                            QStringLiteral("CompName"), 200);
    } catch (...) {
        // Any failure gives nullopt, so a list that failed can be told from one that is merely
        // empty.
        return std::nullopt;
    }
}

void RunSchemaStatement(DbConnection &connection, const ErpProfileData &profile)
{
    // A failing schema statement is swallowed, so the steps after it still run.
    try {
        RunErpCommand(connection, ErpSchemaStatement(profile));
    } catch (...) {
    }
}
} // namespace

ErpSourceLists ReadErpSourceLists(DbConnection &connection, const ErpProfileData &profile,
                                  const QList<ErpShowStep> &steps)
{
    ErpSourceLists lists;
    QString firstCompNo;
    // Order matters: Warehouses uses firstCompNo, which stays empty unless Companies ran earlier
    // and found a row.
    for (const ErpShowStep step : steps) {
        switch (step) {
        case ErpShowStep::Schema: RunSchemaStatement(connection, profile); break;
        case ErpShowStep::Companies:
            lists.Companies = ReadCompanyList(connection, profile);
            if (lists.Companies && !lists.Companies->isEmpty())
                firstCompNo = lists.Companies->first().Value;
            break;
        case ErpShowStep::Warehouses: lists.Warehouses = ReadErpWarehouseList(connection, profile, firstCompNo); break;
        }
    }
    return lists;
}

ErpSourceList ReadErpWarehouseList(DbConnection &connection, const ErpProfileData &profile, const QString &compNo)
{
    try {
        return ReadCodeList(connection, ErpWarehouseStatement(profile, compNo), QStringLiteral("StockNo"), 50,
                            QStringLiteral("StockName"), 100);
    } catch (...) {
        return std::nullopt;
    }
}

ErpSearchRows RunErpSearch(DbConnection &connection, const ErpStatementPair &statements)
{
    ErpSearchRows result;
    // A failing page query throws out of here, while a failing count is kept in CountError so the
    // rows still arrive.
    result.Rows = PartRowsOf(RunErpQuery(connection, statements.Page));
    try {
        const ErpQueryResult total = RunErpQuery(connection, statements.Count);
        result.Total = ErpValueInteger(ErpFirstValue(total, QStringLiteral("Total")));
    } catch (...) {
        result.CountError = std::current_exception();
    }
    return result;
}

ErpStatementsRun RunErpStatements(DbConnection &connection, const QStringList &statements)
{
    ErpStatementsRun run;
    for (const QString &statement : statements) {
        // Empty statements are skipped but still counted, so Written is the index of the failing
        // statement, e.g. 2 for ["a", "", "c"] when "c" fails.
        if (!statement.isEmpty()) {
            try {
                RunErpCommand(connection, statement);
            } catch (...) {
                run.Error = std::current_exception();
                return run;
            }
        }
        ++run.Written;
    }
    return run;
}
