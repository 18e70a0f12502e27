#include "publishing/ErpFormQueries.h"

#include "core/ErpProfiles.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DataSet.h"
#include "publishing/SearchForm.h"

namespace
{
// The rows of a two-column list, with the widths the forms have always declared for its fields.
QList<TCodeItem> ReadCodeList(DbConnection &connection, const QString &sql, const QString &valueField, int valueWidth,
                              const QString &textField, int textWidth)
{
    DataSet query(nullptr, &connection);
    query.DefineField(valueField, TFieldType::ftString, valueWidth);
    query.DefineField(textField, TFieldType::ftString, textWidth);
    query.Open(sql);
    QList<TCodeItem> items;
    for (query.First(); !query.Eof(); query.Next())
        items << TCodeItem{query.FieldByName(textField).AsString(), query.FieldByName(valueField).AsString()};
    return items;
}

TErpSourceList ReadCompanyList(DbConnection &connection, const TErpProfile &profile)
{
    try {
        return ReadCodeList(connection, ErpCompanyStatement(profile), QStringLiteral("CompNo"), 50,
                            QStringLiteral("CompName"), 200);
    } catch (...) {
        return std::nullopt;
    }
}

void RunSchemaStatement(DbConnection &connection, const TErpProfile &profile)
{
    try {
        DataSet query(nullptr, &connection);
        query.ExecSQL(ErpSchemaStatement(profile));
    } catch (...) {
    }
}
} // namespace

TErpSourceLists ReadErpSourceLists(DbConnection &connection, const TErpProfile &profile,
                                   const QList<TErpShowStep> &steps)
{
    TErpSourceLists lists;
    QString firstCompNo;
    for (const TErpShowStep step : steps) {
        switch (step) {
        case TErpShowStep::Schema: RunSchemaStatement(connection, profile); break;
        case TErpShowStep::Companies:
            lists.Companies = ReadCompanyList(connection, profile);
            if (lists.Companies && !lists.Companies->isEmpty())
                firstCompNo = lists.Companies->first().Value;
            break;
        case TErpShowStep::Warehouses: lists.Warehouses = ReadErpWarehouseList(connection, profile, firstCompNo); break;
        }
    }
    return lists;
}

TErpSourceList ReadErpWarehouseList(DbConnection &connection, const TErpProfile &profile, const QString &compNo)
{
    try {
        return ReadCodeList(connection, ErpWarehouseStatement(profile, compNo), QStringLiteral("StockNo"), 50,
                            QStringLiteral("StockName"), 100);
    } catch (...) {
        return std::nullopt;
    }
}

TErpSearchRows RunErpSearch(DbConnection &connection, const TErpStatementPair &statements)
{
    TErpSearchRows result;
    DataSet page(nullptr, &connection);
    DefinePartRowFields(page);
    page.Open(statements.Page);
    result.Rows = DataSetRecords(page);
    page.Close();
    try {
        DataSet total(nullptr, &connection);
        total.DefineField(QStringLiteral("Total"), TFieldType::ftInteger);
        total.Open(statements.Count);
        result.Total = total.FieldByName(QStringLiteral("Total")).AsLargeInt();
    } catch (...) {
        result.CountError = std::current_exception();
    }
    return result;
}

TErpStatementsRun RunErpStatements(DbConnection &connection, const QStringList &statements)
{
    TErpStatementsRun run;
    for (const QString &statement : statements) {
        if (!statement.isEmpty()) {
            try {
                DataSet query(nullptr, &connection);
                query.ExecSQL(statement);
            } catch (...) {
                run.Error = std::current_exception();
                return run;
            }
        }
        ++run.Written;
    }
    return run;
}
