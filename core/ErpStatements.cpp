/*
 * Assembles the T-SQL sent to an ERP database from an ErpProfileData and the user's mapping and
 * filters. The search and auto-sync builders each return a paged statement and a count statement
 * that share the same joins and where clause. Both paged statements number the parts with
 * ROW_NUMBER inside a tempList CTE and select by RowNo. Other builders give the schema check that
 * adds QelSyncState, the company and warehouse lists, and the write-back of a part's state. Codes
 * and filter texts placed inside quotes go through QuotedSqlText.
 */
#include "core/ErpStatements.h"

namespace
{

QString Literal(const QString &text)
{
    return QLatin1Char('\'') + QuotedSqlText(text) + QLatin1Char('\'');
}

// The common head of both parts queries: the numbered outer list, then the inner select up to its key items.
QString QueryHead(const ErpProfileData &profile, const QString &outerItems)
{
    const QString &t = profile.PartsTable;
    // The outer list reads fixed names from the inner select a, so every inner item must carry
    // these aliases: QelSyncState, QelSyncStateDesc, Rid and PartNo here, then the names in
    // outerItems, then StockAmount and SalePrice1 to 5. States 0 to 3 get a display text and any
    // other state an empty one.
    return QLatin1String("with tempList as (select ROW_NUMBER() OVER (ORDER BY a.Rid) RowNo, a.QelSyncState, "
                         "a.QelSyncStateDesc, a.PartNo, ") +
           outerItems +
           QLatin1String("a.StockAmount, a.SalePrice1, a.SalePrice2, a.SalePrice3, a.SalePrice4, a.SalePrice5 "
                         "from (      select ") +
           t + QLatin1String(".QelSyncState, Case ") + t +
           QStringLiteral(".QelSyncState when 0 then '未同步' when 1 then '未上架' when 2 then '已上架' when 3 then "
                          "'已下架' else '' end QelSyncStateDesc") +
           profile.HeadKeyColumns;
}

QString StockAndPriceItems(const ErpProfileData &profile, const ErpMapping &mapping, const QString &stockNo)
{
    QString items = ErpStockItem(profile, stockNo, mapping.StockAmount);
    // Price n reads mapping slot n - 1, so slots 0 to 4 are used.
    for (int n = 1; n <= 5; ++n)
        items += ErpPriceItem(profile, n, mapping.SalePrice.at(n - 1));
    return items;
}

QString LikeFilter(const QString &column, const QString &text)
{
    return QLatin1String(" and ") + column + QLatin1String(" like '%") + QuotedSqlText(text) + QLatin1String("%' ");
}

} // namespace

QString QuotedSqlText(const QString &text)
{
    QString quoted = text;
    // Doubles each single quote, e.g. it's becomes it''s, so the text stays inside one SQL
    // literal.
    quoted.replace(QLatin1String("'"), QLatin1String("''"));
    return quoted;
}

QString ErpSchemaStatement(const ErpProfileData &profile)
{
    const QString &t = profile.PartsTable;
    // Adds an int QelSyncState column, NOT NULL with a named default constraint of 0, to the parts
    // table only when sysobjects and syscolumns show that the user table lacks it, so running the
    // statement again changes nothing.
    return QLatin1String("if not exists(select 1 from syscolumns c inner join sysobjects o on c.id = o.id where "
                         "o.xtype = 'U' and o.name = '") +
           t + QLatin1String("' and c.name = 'QelSyncState') begin   ALTER TABLE dbo.") + t +
           QLatin1String(" ADD QelSyncState int NOT NULL CONSTRAINT DF_") + t +
           QLatin1String("_QelSyncState DEFAULT 0 end") +
           (profile.SchemaStatementEndsWithBlank ? QStringLiteral(" ") : QString());
}

QString ErpCompanyStatement(const ErpProfileData &profile)
{
    return profile.CompanyStatement;
}

QString ErpWarehouseStatement(const ErpProfileData &profile, const QString &companyCode)
{
    // An edition without a head has no company list and uses its fixed statement; otherwise the
    // company code is quoted and the derived table c is closed before the order clause.
    if (profile.WarehouseHead.isEmpty())
        return profile.WarehouseStatement;
    return profile.WarehouseHead + Literal(companyCode) + QLatin1String(") c ") + profile.WarehouseOrder;
}

QString ErpJoins(const ErpProfileData &profile, const QString &stockNo, const QString &compNo)
{
    QString joins = profile.JoinAlways;
    // A non-empty warehouse code joins that one warehouse's stock; the empty code of the
    // all-warehouses entry joins the all-warehouse source instead.
    if (!stockNo.isEmpty())
        joins += profile.StockJoinOne + QuotedSqlText(stockNo) + QLatin1String("' ");
    else
        joins += profile.StockJoinAll;
    // For the edition without PriceJoin, JoinAlways already joins the price table and compNo is
    // ignored.
    if (!profile.PriceJoin.isEmpty())
        joins += profile.PriceJoin + QuotedSqlText(compNo) + QLatin1String("' ");
    return joins;
}

QString ErpStockItem(const ErpProfileData &profile, const QString &stockNo, const QString &mappedColumn)
{
    // The table follows the warehouse choice and the column follows the mapping, e.g. with no
    // mapping and stock code 02 the PartsInfo layout gives ", isnull(PartsStock.Amount,0.0)
    // StockAmount".
    const QString &table = stockNo.isEmpty() ? profile.StockTableAll : profile.StockTableOne;
    const QString &column = mappedColumn.isEmpty() ? profile.StockColumn : mappedColumn;
    return QLatin1String(", isnull(") + table + QLatin1Char('.') + column + QLatin1String(",0.0) StockAmount");
}

QString ErpPriceItem(const ErpProfileData &profile, int n, const QString &mappedColumn)
{
    // A mapped column wins; with neither a mapping nor a default, the price is a numeric(24,6)
    // zero so the outer list still finds SalePrice n.
    const QString &column = mappedColumn.isEmpty() ? profile.PriceColumns.at(n - 1) : mappedColumn;
    if (column.isEmpty())
        return QLatin1String(", Convert(numeric(24,6),0.0) SalePrice") + QString::number(n);
    return QLatin1String(", isnull(") + profile.PriceTable + QLatin1Char('.') + column +
           QLatin1String(",0.0) SalePrice") + QString::number(n);
}

ErpStatementPair ErpSearchStatements(const ErpProfileData &profile, const ErpSearchRequest &request)
{
    const QString &t = profile.PartsTable;
    QString page = QueryHead(profile, QStringLiteral("a.PartName, a.OENo, a.PartNum, a.PartUniversalNum, a.Brand, "
                                                     "a.ModeName, a.PartUniversalMode, a.Area, a.PartSpec, "
                                                     "a.Standard, a.Make, a.Unit, "));

    QString filter;
    const QString state = request.StateValue.trimmed();
    // State "4" means 1 or 2, "-1" means any state, and any other text is compared as given.
    if (state == QLatin1String("4"))
        filter += QLatin1String(" and (") + t + QLatin1String(".QelSyncState = 1 or ") + t +
                  QLatin1String(".QelSyncState = 2) ");
    else if (state != QLatin1String("-1"))
        filter += QLatin1String(" and ") + t + QLatin1String(".QelSyncState = ") + state + QLatin1Char(' ');

    for (int i = 0; i < ErpTextFieldCount; ++i) {
        const auto field = static_cast<ErpTextField>(i);
        const QString &mapped = request.Mapping.Text.at(i);
        // The unit has no filter edit, so its filter text is forced empty.
        const QString text = field == efUnit ? QString() : request.Filters.at(i).trimmed();
        // A mapped field is read from the parts table under its part-row name and filtered on that
        // column; otherwise the layout's item is used, and it is filtered only when it has a
        // filter column.
        if (!mapped.isEmpty()) {
            page += QLatin1String(", ") + t + QLatin1Char('.') + mapped + QLatin1Char(' ') + ErpTextFieldName(field);
            if (!text.isEmpty())
                filter += LikeFilter(t + QLatin1Char('.') + mapped, text);
        } else {
            const ErpTextFieldSource &source = profile.TextFields.at(i);
            page += source.Item;
            if (!source.FilterColumn.isEmpty() && !text.isEmpty())
                filter += LikeFilter(source.FilterColumn, text);
        }
    }

    page += StockAndPriceItems(profile, request.Mapping, request.StockNo);
    page += QLatin1String(" from ") + t + QLatin1Char(' ');
    QString count = QLatin1String("select count(1) total from ") + t + QLatin1Char(' ');

    // The count gets the same joins and filter, so its total matches the rows the paged statement
    // numbers.
    const QString joins = ErpJoins(profile, request.StockNo, request.CompNo);
    page += joins;
    count += joins;

    const QString partNo = request.PartNoFilter.trimmed();
    if (!partNo.isEmpty())
        filter += QLatin1String(" and ") + profile.KeyColumn + QLatin1String(" like '%") + QuotedSqlText(partNo) +
                  QLatin1String("%'");

    page += QLatin1String("where 1=1 ") + filter;
    count += QLatin1String("where 1=1 ") + filter;

    // Pages are 1-based: page 3 with 20 per page takes the top 20 rows after RowNo 40. The row
    // count comes from PerPageText, the offset from PerPage, multiplied in 64 bits.
    page += QLatin1String(") a ) ") + QLatin1String(" select top ") + request.PerPageText.trimmed() +
            QLatin1String(" ") + QLatin1String("* from tempList where RowNo > ") +
            QString::number(qint64(request.Page - 1) * request.PerPage);
    return {page, count};
}

ErpStatementPair ErpAutoSyncStatements(const ErpProfileData &profile, const ErpMapping &mapping, const QString &stockNo,
                                       const QString &compNo)
{
    const QString &t = profile.PartsTable;
    // Auto-sync reads only parts in state 1 or 2, with no text filters and only the key, stock and
    // price items.
    const QString filter =
        QLatin1String(" and (") + t + QLatin1String(".QelSyncState = 1 or ") + t + QLatin1String(".QelSyncState = 2) ");
    QString page = QueryHead(profile, QString()) + StockAndPriceItems(profile, mapping, stockNo);
    page += QLatin1String(" from ") + t + QLatin1Char(' ');
    QString count = QLatin1String("select count(1) total from ") + t + QLatin1Char(' ');
    const QString joins = ErpJoins(profile, stockNo, compNo);
    page += joins + QLatin1String("where 1=1 ") + filter;
    count += joins + QLatin1String("where 1=1 ") + filter;
    // The statement ends at "RowNo >" so that ErpAutoSyncPageStatement can append the offset.
    page += QLatin1String(") a ) ") + QLatin1String(" select top 500 * from tempList where RowNo >  ");
    return {page, count};
}

QString ErpAutoSyncPageStatement(const QString &page, int total, int pageIndex)
{
    // When the total fits in one page the offset is 0 whatever pageIndex is; otherwise page 3
    // continues after row 2 × ErpAutoSyncPageSize.
    if (total <= ErpAutoSyncPageSize)
        return page + QLatin1String(" 0 ");
    return page + QString::number(qint64(pageIndex - 1) * ErpAutoSyncPageSize);
}

QString ErpWriteBackStatement(const QString &softType, int state, const QString &partNo)
{
    // Takes the table and key of the first profile whose SoftType matches; the state goes in as a
    // number and the part number as a quoted literal.
    for (ErpProfileKind kind : AllErpProfileKinds) {
        const ErpProfileData &profile = ErpProfile(kind);
        if (profile.SoftType == softType)
            return QLatin1String("update ") + profile.WriteBackTable + QLatin1String(" set QelSyncState = ") +
                   QString::number(state) + QLatin1String(" where ") + profile.WriteBackKey + QLatin1Char('=') +
                   Literal(partNo);
    }
    // An unknown SoftType gives an empty statement.
    return {};
}
