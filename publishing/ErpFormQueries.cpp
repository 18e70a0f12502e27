#include "publishing/ErpFormQueries.h"

#include "core/ErpProfiles.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DataSet.h"
#include "publishing/SearchForm.h"

namespace
{
// The rows of a two-column list, with the widths the forms have always declared for its fields.
QList<CodeItem> ReadCodeList(DbConnection &connection, const QString &sql, const QString &valueField, int valueWidth,
                             const QString &textField, int textWidth)
{
    DataSet query(nullptr, &connection);
    query.DefineField(valueField, FieldType::Text, valueWidth);
    query.DefineField(textField, FieldType::Text, textWidth);
    query.Open(sql);
    QList<CodeItem> items;
    for (query.First(); !query.Eof(); query.Next())
        items << CodeItem{query.FieldByName(textField).AsString(), query.FieldByName(valueField).AsString()};
    return items;
}

ErpSourceList ReadCompanyList(DbConnection &connection, const ErpProfileData &profile)
{
    try {
        return ReadCodeList(connection, ErpCompanyStatement(profile), QStringLiteral("CompNo"), 50,
                            QStringLiteral("CompName"), 200);
    } catch (...) {
        return std::nullopt;
    }
}

void RunSchemaStatement(DbConnection &connection, const ErpProfileData &profile)
{
    try {
        DataSet query(nullptr, &connection);
        query.ExecSQL(ErpSchemaStatement(profile));
    } catch (...) {
    }
}
} // namespace

ErpSourceLists ReadErpSourceLists(DbConnection &connection, const ErpProfileData &profile,
                                  const QList<ErpShowStep> &steps)
{
    ErpSourceLists lists;
    QString firstCompNo;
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
    DataSet page(nullptr, &connection);
    DefinePartRowFields(page);
    page.Open(statements.Page);
    result.Rows = DataSetRecords(page);
    page.Close();
    try {
        DataSet total(nullptr, &connection);
        total.DefineField(QStringLiteral("Total"), FieldType::Integer);
        total.Open(statements.Count);
        result.Total = total.FieldByName(QStringLiteral("Total")).AsLargeInt();
    } catch (...) {
        result.CountError = std::current_exception();
    }
    return result;
}

ErpStatementsRun RunErpStatements(DbConnection &connection, const QStringList &statements)
{
    ErpStatementsRun run;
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
