/*
 * Assembles the SQL text sent to an ERP database from a profile. It covers the schema statement
 * that adds the publication-state column, the company and warehouse lists, and the write-back
 * update. It also builds a paged parts query with its count query, both for the search form and
 * for the automatic sync. Both parts queries share a head: a CTE named tempList numbers rows with
 * ROW_NUMBER over an inner select of key, text, stock and price items. The count query reuses the
 * same FROM, joins and filter, so its total agrees with the rows the pages walk through. Dealer
 * texts placed inside quotes pass through quotedSqlText.
 */
#include "core/ErpStatements.h"

namespace
{

QString literal(const QString &text)
{
    // Wraps the escaped text in single quotes, so A'B becomes 'A''B'.
    return QLatin1Char('\'') + quotedSqlText(text) + QLatin1Char('\'');
}

// The common head of both parts queries: the numbered outer list, then the inner select up to its key items.
QString queryHead(const ErpProfileData &profile, const QString &outerItems)
{
    // The outer list reads a.Rid, a.PartNo, StockAmount and SalePrice1 to SalePrice5 by name,
    // which is why layouts alias their ids and prices to these names. outerItems goes between
    // PartNo and StockAmount and must end with ", " when not empty. The inner select is left open
    // after the key items; callers append text, stock and price items, FROM, joins and WHERE, then
    // close it with ") a )".
    const QString &t = profile.partsTable;
    return QLatin1String("with tempList as (select ROW_NUMBER() OVER (ORDER BY a.Rid) RowNo, a.QelSyncState, "
                         "a.QelSyncStateDesc, a.PartNo, ") +
           outerItems +
           QLatin1String("a.StockAmount, a.SalePrice1, a.SalePrice2, a.SalePrice3, a.SalePrice4, a.SalePrice5 "
                         "from (      select ") +
           t + QLatin1String(".QelSyncState, Case ") + t +
           QStringLiteral(".QelSyncState when 0 then '未同步' when 1 then '未上架' when 2 then '已上架' when 3 then "
                          "'已下架' else '' end QelSyncStateDesc") +
           profile.headKeyColumns;
}

QString stockAndPriceItems(const ErpProfileData &profile, const ErpMapping &mapping, const QString &stockNo)
{
    // The stock item comes first, then SalePrice1 to SalePrice5; mapping.salePrice at index n-1
    // chooses the column of price n.
    QString items = erpStockItem(profile, stockNo, mapping.stockAmount);
    for (int n = 1; n <= 5; ++n)
        items += erpPriceItem(profile, n, mapping.salePrice.at(n - 1));
    return items;
}

QString likeFilter(const QString &column, const QString &text)
{
    // Builds a contains match: column X with text ab gives " and X like '%ab%' ".
    return QLatin1String(" and ") + column + QLatin1String(" like '%") + quotedSqlText(text) + QLatin1String("%' ");
}

} // namespace

QString quotedSqlText(const QString &text)
{
    QString quoted = text;
    // Doubling each single quote keeps the text one SQL string literal; callers add the
    // surrounding quotes.
    quoted.replace(QLatin1String("'"), QLatin1String("''"));
    return quoted;
}

QString erpSchemaStatement(const ErpProfileData &profile)
{
    const QString &t = profile.partsTable;
    // The if-not-exists guard makes the statement repeatable. It adds QelSyncState, an int not
    // null with the named default constraint DF_<table>_QelSyncState, only when the user table
    // lacks that column. Existing rows start at 0, the first case of queryHead's CASE.
    return QLatin1String("if not exists(select 1 from syscolumns c inner join sysobjects o on c.id = o.id where "
                         "o.xtype = 'U' and o.name = '") +
           t + QLatin1String("' and c.name = 'QelSyncState') begin   ALTER TABLE dbo.") + t +
           QLatin1String(" ADD QelSyncState int NOT NULL CONSTRAINT DF_") + t +
           QLatin1String("_QelSyncState DEFAULT 0 end") +
           (profile.schemaStatementEndsWithBlank ? QStringLiteral(" ") : QString());
}

QString erpCompanyStatement(const ErpProfileData &profile)
{
    return profile.companyStatement;
}

QString erpWarehouseStatement(const ErpProfileData &profile, const QString &companyCode)
{
    // Editions without warehouseHead ignore the company code and return their fixed list.
    // Otherwise Wexel with company 01 gives the head + '01' + ") c order by c.Rid ".
    if (profile.warehouseHead.isEmpty())
        return profile.warehouseStatement;
    return profile.warehouseHead + literal(companyCode) + QLatin1String(") c ") + profile.warehouseOrder;
}

QString erpJoins(const ErpProfileData &profile, const QString &stockNo, const QString &compNo)
{
    QString joins = profile.joinAlways;
    // A non-empty stockNo selects the one-warehouse join closed by "' "; an empty one selects the
    // all-warehouse join. The price join is added only when the edition has one.
    if (!stockNo.isEmpty())
        joins += profile.stockJoinOne + quotedSqlText(stockNo) + QLatin1String("' ");
    else
        joins += profile.stockJoinAll;
    if (!profile.priceJoin.isEmpty())
        joins += profile.priceJoin + quotedSqlText(compNo) + QLatin1String("' ");
    return joins;
}

QString erpStockItem(const ErpProfileData &profile, const QString &stockNo, const QString &mappedColumn)
{
    // This follows erpJoins' choice, an empty stockNo giving the all-warehouse table, so the item
    // names the table the joins bring in. isnull turns a part without a stock row into 0.0.
    const QString &table = stockNo.isEmpty() ? profile.stockTableAll : profile.stockTableOne;
    const QString &column = mappedColumn.isEmpty() ? profile.stockColumn : mappedColumn;
    return QLatin1String(", isnull(") + table + QLatin1Char('.') + column + QLatin1String(",0.0) StockAmount");
}

QString erpPriceItem(const ErpProfileData &profile, int n, const QString &mappedColumn)
{
    // The mapped column wins, then the layout's default. When both are empty the item is a typed
    // zero, so an unmapped Bossed n=4 gives ", Convert(numeric(24,6),0.0) SalePrice4".
    const QString &column = mappedColumn.isEmpty() ? profile.priceColumns.at(n - 1) : mappedColumn;
    if (column.isEmpty())
        return QLatin1String(", Convert(numeric(24,6),0.0) SalePrice") + QString::number(n);
    return QLatin1String(", isnull(") + profile.priceTable + QLatin1Char('.') + column +
           QLatin1String(",0.0) SalePrice") + QString::number(n);
}

ErpStatementPair erpSearchStatements(const ErpProfileData &profile, const ErpSearchRequest &request)
{
    const QString &t = profile.partsTable;
    QString page = queryHead(profile, QStringLiteral("a.PartName, a.OENo, a.PartNum, a.PartUniversalNum, a.Brand, "
                                                     "a.ModeName, a.PartUniversalMode, a.Area, a.PartSpec, "
                                                     "a.Standard, a.Make, a.Unit, "));

    QString filter;
    const QString state = request.stateValue.trimmed();
    // State "4" selects states 1 and 2 together, and "-1" adds no filter. Any other value goes in
    // unquoted as an equality, so "0" gives " and <table>.QelSyncState = 0 ".
    if (state == QLatin1String("4"))
        filter += QLatin1String(" and (") + t + QLatin1String(".QelSyncState = 1 or ") + t +
                  QLatin1String(".QelSyncState = 2) ");
    else if (state != QLatin1String("-1"))
        filter += QLatin1String(" and ") + t + QLatin1String(".QelSyncState = ") + state + QLatin1Char(' ');

    for (int i = 0; i < ErpTextFieldCount; ++i) {
        const auto field = static_cast<ErpTextField>(i);
        const QString &mapped = request.mapping.text.at(i);
        // The unit has no filter edit, so its text is forced empty. A mapped field is selected and
        // filtered on the same mapped column; an unmapped one uses the profile's item and its
        // filter column, if any.
        const QString text = field == efUnit ? QString() : request.filters.at(i).trimmed();
        if (!mapped.isEmpty()) {
            page += QLatin1String(", ") + t + QLatin1Char('.') + mapped + QLatin1Char(' ') + erpTextFieldName(field);
            if (!text.isEmpty())
                filter += likeFilter(t + QLatin1Char('.') + mapped, text);
        } else {
            const ErpTextFieldSource &source = profile.textFields.at(i);
            page += source.item;
            if (!source.filterColumn.isEmpty() && !text.isEmpty())
                filter += likeFilter(source.filterColumn, text);
        }
    }

    page += stockAndPriceItems(profile, request.mapping, request.stockNo);
    page += QLatin1String(" from ") + t + QLatin1Char(' ');
    QString count = QLatin1String("select count(1) total from ") + t + QLatin1Char(' ');

    const QString joins = erpJoins(profile, request.stockNo, request.compNo);
    page += joins;
    count += joins;

    const QString partNo = request.partNoFilter.trimmed();
    if (!partNo.isEmpty())
        filter += QLatin1String(" and ") + profile.keyColumn + QLatin1String(" like '%") + quotedSqlText(partNo) +
                  QLatin1String("%'");

    page += QLatin1String("where 1=1 ") + filter;
    count += QLatin1String("where 1=1 ") + filter;

    // Paging keeps rows with RowNo above (page − 1) × perPage, taking perPageText rows; page 3
    // with 20 per page gives RowNo > 40. The product is formed in qint64 so a large page number
    // cannot overflow int.
    page += QLatin1String(") a ) ") + QLatin1String(" select top ") + request.perPageText.trimmed() +
            QLatin1String(" ") + QLatin1String("* from tempList where RowNo > ") +
            QString::number(qint64(request.page - 1) * request.perPage);
    return {page, count};
}

ErpStatementPair erpAutoSyncStatements(const ErpProfileData &profile, const ErpMapping &mapping, const QString &stockNo,
                                       const QString &compNo)
{
    const QString &t = profile.partsTable;
    // The automatic sync reads only rows in state 1 or 2, with no text items and no text filters.
    const QString filter =
        QLatin1String(" and (") + t + QLatin1String(".QelSyncState = 1 or ") + t + QLatin1String(".QelSyncState = 2) ");
    QString page = queryHead(profile, QString()) + stockAndPriceItems(profile, mapping, stockNo);
    page += QLatin1String(" from ") + t + QLatin1Char(' ');
    QString count = QLatin1String("select count(1) total from ") + t + QLatin1Char(' ');
    const QString joins = erpJoins(profile, stockNo, compNo);
    page += joins + QLatin1String("where 1=1 ") + filter;
    count += joins + QLatin1String("where 1=1 ") + filter;
    // The page statement ends open after "RowNo > " so that erpAutoSyncPageStatement can append
    // the offset of each page.
    page += QLatin1String(") a ) ") + QLatin1String(" select top 500 * from tempList where RowNo >  ");
    return {page, count};
}

QString erpAutoSyncPageStatement(const QString &page, int total, int pageIndex)
{
    // A total that fits in one page gets offset 0. Otherwise pageIndex counts from 1, so page 2
    // starts after one full ErpAutoSyncPageSize of rows.
    if (total <= ErpAutoSyncPageSize)
        return page + QLatin1String(" 0 ");
    return page + QString::number(qint64(pageIndex - 1) * ErpAutoSyncPageSize);
}

QString erpWriteBackStatement(ErpKind kind, int state, const QString &partNo)
{
    const ErpProfileData *profile = erpDatabaseProfile(kind);
    // OnlineErp has no database profile, so it gets the empty text instead of a statement.
    if (!profile)
        return {};
    // The state goes in as a number, and the part number as a quoted literal compared to the
    // product's write-back key.
    return QLatin1String("update ") + profile->writeBackTable + QLatin1String(" set QelSyncState = ") +
           QString::number(state) + QLatin1String(" where ") + profile->writeBackKey + QLatin1Char('=') +
           literal(partNo);
}
