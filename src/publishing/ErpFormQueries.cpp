/*
 * Holds the jobs the ERP search forms run on a connection: reading the company and warehouse
 * lists, reading a search page with its total, and running write-back statements. Each takes the
 * DbConnection it is handed and returns plain values or outcomes. readCodeList turns a two-column
 * result into CodeItems. readErpSourceLists runs the steps in the order the caller gives and
 * passes the first company's number on to the warehouse step.
 */
#include "publishing/ErpFormQueries.h"

#include "core/ErpPartsQueries.h"
#include "core/ErpProfiles.h"
#include "platform/db/DbConnection.h"

namespace
{
// The rows of a two-column list, each value read with the width the lists have always given it; none when its
// statement fails or its result lacks one of the two columns, also when it has no row.
ErpSourceList readCodeList(DbConnection &connection, const QString &sql, const QString &valueField, int valueWidth,
                           const QString &textField, int textWidth)
{
    const Result<ErpQueryResult> result = runErpQuery(connection, sql);
    // A result that lacks either named column gives none rather than a list of blank items.
    if (!result.goesOn() || result->columns.indexOf(valueField) < 0 || result->columns.indexOf(textField) < 0)
        return std::nullopt;
    const auto text = [](const QSqlRecord &row, const QString &field, int width) {
        // Each value is formatted as a Text field of the given width; for example, a company list
        // reads CompNo at width 50 and CompName at 200.
        const PartRowField column{field, PartRowType::Text, width, QString()};
        return erpValueText(partFieldValue(column, row.value(field)));
    };
    QList<CodeItem> items;
    for (const QSqlRecord &row : result->rows)
        items << CodeItem{text(row, textField, textWidth), text(row, valueField, valueWidth)};
    return items;
}

ErpSourceList readCompanyList(DbConnection &connection, const ErpProfileData &profile)
{
    return readCodeList(connection, erpCompanyStatement(profile), QStringLiteral("CompNo"), 50,
                        QStringLiteral("CompName"), 200);
}
} // namespace

ErpSourceLists readErpSourceLists(DbConnection &connection, const ErpProfileData &profile,
                                  const QList<ErpShowStep> &steps)
{
    ErpSourceLists lists;
    // firstCompNo stays empty when no Companies step comes before Warehouses; BossedOther's steps
    // {Schema, Warehouses} therefore ask for the warehouses of an empty company number.
    QString firstCompNo;
    for (const ErpShowStep step : steps) {
        switch (step) {
        // A schema that cannot be extended is passed over: the lists and searches that need it fail on their own.
        case ErpShowStep::Schema: static_cast<void>(runErpCommand(connection, erpSchemaStatement(profile))); break;
        case ErpShowStep::Companies:
            lists.companies = readCompanyList(connection, profile);
            // A failed or empty company list leaves firstCompNo empty for a later warehouse step.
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
    return readCodeList(connection, erpWarehouseStatement(profile, compNo), QStringLiteral("StockNo"), 50,
                        QStringLiteral("StockName"), 100);
}

Result<ErpSearchRows> runErpSearch(DbConnection &connection, const ErpStatementPair &statements)
{
    const Result<ErpQueryResult> page = runErpQuery(connection, statements.page);
    // When the page query fails, the function returns at once and the count query never runs.
    if (!page.goesOn())
        return page.outcome();
    Result<QList<PartRowValues>> rows = partRowsOf(*page);
    if (!rows.goesOn())
        return rows.outcome();
    ErpSearchRows result;
    result.rows = std::move(rows).value();
    // The count query runs only after the page rows have been converted without error.
    const Result<ErpQueryResult> total = runErpQuery(connection, statements.count);
    const Result<QVariant> counted =
        total.goesOn() ? erpFirstValue(*total, QStringLiteral("Total")) : Result<QVariant>(total.outcome());
    if (counted.goesOn())
        result.total = erpValueInteger(*counted);
    else
        result.counted = counted.outcome();
    return result;
}

ErpStatementsRun runErpStatements(DbConnection &connection, const QStringList &statements)
{
    ErpStatementsRun run;
    for (const QString &statement : statements) {
        // An empty statement, which reportUploaded puts in when there is no profile, is counted as
        // written without running it.
        if (!statement.isEmpty()) {
            if (Outcome ran = runErpCommand(connection, statement); !ran.goesOn()) {
                run.failure = ran;
                return run;
            }
        }
        // For example, with three statements where the second fails, written is 1 and failure
        // holds the second one's error, so the grid marks its first row and gets that error at its
        // second.
        ++run.written;
    }
    return run;
}
