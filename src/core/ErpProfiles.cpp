/*
 * Holds the fixed data every ERP statement is assembled from. There are three database layouts,
 * which name each product's tables, columns and SQL fragments. There are four editions, which add
 * where the stock over all warehouses, the prices and the company and warehouse lists come from.
 * erpProfile pairs each edition with its product's layout in a static array indexed by ErpKind, so
 * the array must follow the enum's order. erpDatabaseProfile and erpSettingsSection wrap it and
 * give nothing for the online ERP. erpSoftType and erpKindOfSoftType translate a kind to and from
 * its short source-kind text.
 */
#include "core/ErpProfiles.h"

#include "core/FieldMappingTypes.h"

using namespace Qt::StringLiterals;

namespace
{

// The three products' databases. A text field's select item is used when the field mapping leaves the field
// empty; its filter column is what the field's filter edit is matched against (none: the edit filters nothing).

const ErpDatabaseLayout WexelLayout{
    .settingsSection = u"MSSQL_Pool_Local_Wexel"_s,
    .partsTable = u"PartsInfo"_s,
    .rowIdColumn = u"PartsInfo.Rid"_s,
    .keyColumn = u"PartsInfo.PartNo"_s,
    .headKeyColumns = u",PartsInfo.Rid, PartsInfo.PartNo"_s,
    .textFields = {{
        {u", PartsInfo.PartName"_s, u"PartsInfo.PartName"_s},
        {u", PartsInfo.PartNum"_s, u"PartsInfo.PartNum"_s},
        {u", PartsInfo.PartUniversalNum"_s, u"PartsInfo.PartUniversalNum"_s},
        {u", PartsInfo.OENo"_s, u"PartsInfo.OENo"_s},
        {u", PartsInfo.ModeName"_s, u"PartsInfo.ModeName"_s},
        {u", PartsInfo.PartUniversalMode"_s, u"PartsInfo.PartUniversalMode"_s},
        {u", PartsInfo.Brand"_s, u"PartsInfo.Brand"_s},
        {u", PartsInfo.Area"_s, u"PartsInfo.Area"_s},
        {u", PartsInfo.Make"_s, u"PartsInfo.Make"_s},
        {u", PartsInfo.PartSpec"_s, u"PartsInfo.PartSpec"_s},
        {u", PartsInfo.Standard"_s, u"PartsInfo.Standard"_s},
        {u", PartsInfo.Unit"_s, {}},
    }},
    .stockTableOne = u"PartsStock"_s,
    .stockColumn = u"Amount"_s,
    .stockJoinOne = u"left join PartsStock on PartsInfo.PartNo = PartsStock.PartNo and PartsStock.StockNo = '"_s,
    .priceTable = u"PartsInfoExpandPrice"_s,
    .priceColumns = {u"SalePrice1"_s, u"SalePrice2"_s, u"SalePrice3"_s, u"SalePrice4"_s, u"SalePrice5"_s},
    .writeBackTable = u"partsinfo"_s,
    .writeBackKey = u"PartNo"_s,
    .schemaStatementEndsWithBlank = true,
    .mappingColumns = {u"PartNo"_s, u"PartName"_s, u"OENo"_s, u"PartNum"_s, u"PartUniversalNum"_s, u"Brand"_s,
                       u"ModeName"_s, u"PartUniversalMode"_s, u"Area"_s, u"PartSpec"_s, u"Standard"_s, u"Make"_s,
                       u"Unit"_s, u"Amount"_s, u"SalePrice1"_s, u"SalePrice2"_s, u"SalePrice3"_s, u"SalePrice4"_s,
                       u"SalePrice5"_s},
    .defaultMappingColumns = {u"PartNo"_s, u"PartName"_s, u"OENo"_s, u"PartNum"_s, u"PartUniversalNum"_s, u"Brand"_s,
                              u"ModeName"_s, u"PartUniversalMode"_s, u"Area"_s, u"PartSpec"_s, u"Standard"_s, u"Make"_s,
                              u"Unit"_s, u"Amount"_s, u"SalePrice1"_s, u"SalePrice2"_s, u"SalePrice3"_s,
                              u"SalePrice4"_s, u"SalePrice5"_s},
};

// Shared by both Bossed editions. queryHead's outer list reads a.Rid and a.PartNo, so
// headKeyColumns aliases Reco_No1 and Peij_No to those names. Likewise each text item aliases the
// product's column to the part-row name, as in "Kucshp_Info.Peij_Mc PartName", so the outer query
// reads a.PartName from any source. Fields this product lacks select the empty literal under the
// alias and have no filter column, so their filter edits add nothing. There are only three price
// columns; entries 4 and 5 are empty, which erpPriceItem turns into a constant zero. Each text
// item starts with ", " because it is appended right after headKeyColumns.
const ErpDatabaseLayout BossedLayout{
    .settingsSection = u"MSSQL_Pool_Local_Bossed"_s,
    .partsTable = u"Kucshp_Info"_s,
    .rowIdColumn = u"Kucshp_Info.Reco_No1"_s,
    .keyColumn = u"Kucshp_Info.Peij_No"_s,
    .headKeyColumns = u", Kucshp_Info.Reco_No1 Rid, Kucshp_Info.Peij_No PartNo"_s,
    .textFields = {{
        {u", Kucshp_Info.Peij_Mc PartName"_s, u"Kucshp_Info.Peij_Mc"_s},
        {u", Kucshp_Info.Peij_Th PartNum"_s, u"Kucshp_Info.Peij_Th"_s},
        {u", Kucshp_Info.Peij_Th_Ty PartUniversalNum"_s, u"Kucshp_Info.Peij_Th_Ty"_s},
        {u", '' OENo"_s, {}},
        {u", Kucshp_Info.Peij_Cx ModeName"_s, u"Kucshp_Info.Peij_cx"_s},
        {u", Kucshp_Info.Peij_Cx_Ty PartUniversalMode"_s, u"Kucshp_Info.Peij_Cx_Ty"_s},
        {u", Kucshp_Info.Peij_PP Brand"_s, u"Kucshp_Info.Peij_PP"_s},
        {u", Kucshp_Info.Peij_Cd Area"_s, u"Kucshp_Info.Peij_cd"_s},
        {u", Kucshp_Info.Peij_Jk Make"_s, u"Kucshp_Info.Peij_Jk"_s},
        {u", '' PartSpec"_s, {}},
        {u", '' Standard"_s, {}},
        {u", Kucshp_Info.Peij_Dw Unit"_s, {}},
    }},
    .stockTableOne = u"Kucshp_Fl"_s,
    .stockColumn = u"Peij_Kc"_s,
    .stockJoinOne = u"left join Kucshp_Fl on Kucshp_Info.Peij_No = Kucshp_Fl.Peij_No and Kucshp_Fl.Cangk_Dm = '"_s,
    .priceTable = u"Kucshp_Zk"_s,
    .priceColumns = {u"Jiag_x1"_s, u"Jiag_x2"_s, u"Jiag_x3"_s, {}, {}},
    .writeBackTable = u"Kucshp_info"_s,
    .writeBackKey = u"Peij_No"_s,
    .schemaStatementEndsWithBlank = false,
    .mappingColumns = {u"peij_no"_s, u"peij_mc"_s, u"peij_th"_s, u"peij_th_ty"_s, u"peij_cx"_s, u"peij_cx_ty"_s,
                       u"peij_cd"_s, u"peij_pp"_s, u"peij_jk"_s, u"peij_dw"_s, u"peij_kc"_s, u"jiag_x1"_s, u"jiag_x2"_s,
                       u"jiag_x3"_s},
    .defaultMappingColumns = {u"Peij_No"_s,
                              u"Peij_Mc"_s,
                              {},
                              u"Peij_Th"_s,
                              u"Peij_TH_Ty"_s,
                              u"Peij_PP"_s,
                              u"Peij_Cx"_s,
                              u"Peij_Cx_Ty"_s,
                              u"Peij_Cd"_s,
                              {},
                              {},
                              u"Peij_Jk"_s,
                              u"Peij_Dw"_s,
                              u"Peij_Kc"_s,
                              u"Jiag_x1"_s,
                              u"Jiag_x2"_s,
                              u"Jiag_x3"_s,
                              {},
                              {}},
};

// SiHui stock and prices are joined through tbInfoPart.InnerCode, while PartCode is the key used
// for the part-number filter and the write-back. The spec item wraps the column in isnull, so a
// missing spec reads as the empty text, while its filter edit still matches the raw
// tbInfoPart.Spec column. As with Bossed, only three price columns exist, and the fourth and fifth
// prices read as zero. The unit has an item but no filter column, matching the unit's lack of a
// filter edit.
const ErpDatabaseLayout SiHuiLayout{
    .settingsSection = u"MSSQL_Pool_Local_SiHui"_s,
    .partsTable = u"tbInfoPart"_s,
    .rowIdColumn = u"tbInfoPart.ID"_s,
    .keyColumn = u"tbInfoPart.PartCode"_s,
    .headKeyColumns = u",tbInfoPart.ID Rid, tbInfoPart.PartCode PartNo"_s,
    .textFields = {{
        {u", tbInfoPart.PartName"_s, u"tbInfoPart.PartName"_s},
        {u", tbInfoPart.SpecialType PartNum"_s, u"tbInfoPart.SpecialType"_s},
        {u", tbInfoPart.CommonSpecialType PartUniversalNum"_s, u"tbInfoPart.CommonSpecialType"_s},
        {u", '' OENo"_s, {}},
        {u", tbInfoPart.CarType ModeName"_s, u"tbInfoPart.CarType"_s},
        {u", tbInfoPart.CommonCarType PartUniversalMode"_s, u"tbInfoPart.CommonCarType"_s},
        {u", tbInfoPart.Brand"_s, u"tbInfoPart.Brand"_s},
        {u", tbInfoPart.Produce Area"_s, u"tbInfoPart.Produce"_s},
        {u", tbInfoPart.Import Make"_s, u"tbInfoPart.Import"_s},
        {u", isnull(tbInfoPart.Spec,'') PartSpec"_s, u"tbInfoPart.Spec"_s},
        {u", '' Standard"_s, {}},
        {u", tbInfoPart.Unit"_s, {}},
    }},
    .stockTableOne = u"tbStorageSub"_s,
    .stockColumn = u"Amount"_s,
    .stockJoinOne = u"left join tbStorageSub on tbInfoPart.InnerCode = tbStorageSub.PartInnerCode and "
                    u"tbStorageSub.StorageInnerCode = '"_s,
    .priceTable = u"tbInfoPartUnitsPrice"_s,
    .priceColumns = {u"OutPrice1"_s, u"OutPrice2"_s, u"OutPrice3"_s, {}, {}},
    .writeBackTable = u"tbInfoPart"_s,
    .writeBackKey = u"PartCode"_s,
    .schemaStatementEndsWithBlank = false,
    .mappingColumns = {u"PartCode"_s, u"PartName"_s, u"Spec"_s, u"SpecialType"_s, u"CommonSpecialType"_s, u"CarType"_s,
                       u"CommonCarType"_s, u"Brand"_s, u"Produce"_s, u"Import"_s, u"Unit"_s, u"Amount"_s,
                       u"OutPrice1"_s, u"OutPrice2"_s, u"OutPrice3"_s},
    .defaultMappingColumns = {u"PartCode"_s,
                              u"PartName"_s,
                              {},
                              u"SpecialType"_s,
                              u"CommonSpecialType"_s,
                              u"Brand"_s,
                              u"CarType"_s,
                              u"CommonCarType"_s,
                              u"Produce"_s,
                              u"Spec"_s,
                              {},
                              u"Import"_s,
                              u"Unit"_s,
                              u"Amount"_s,
                              u"OutPrice1"_s,
                              u"OutPrice2"_s,
                              u"OutPrice3"_s,
                              {},
                              {}},
};

// The four entries of the import-source chooser, in the order of ErpKind.

const ErpEdition WexelEdition{
    .kind = ErpKind::Wexel,
    .chooserText = u"澄远软件"_s,
    .searchFormClass = u"WexelSearchForm"_s,
    .defaultFieldConfigPartNo = u"PartNo"_s,
    .stockTableAll = u"PartsStockTotal"_s,
    .stockJoinAll = u"left join PartsStockTotal on PartsInfo.PartNo = PartsStockTotal.PartNo "_s,
    .priceJoin = u"left join PartsInfoExpandPrice on PartsInfo.PartNo = PartsInfoExpandPrice.PartNo "
                 u"and PartsInfoExpandPrice.CompNo = '"_s,
    .hasPriceSource = true,
    .companyStatement = u"select CompNo, CompName from Company order by CompNo "_s,
    .warehouseHead = u"select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName "
                     u"union all select a.rid, a.StockNo, b.CompName+':'+a.StockName StockName from StockInfo a "
                     u"inner join Company b on a.CompNo = b.CompNo where a.CompNo = "_s,
    .warehouseOrder = u"order by c.Rid "_s,
};

// The stock over all warehouses is a derived table that sums Peij_kc per part from Kucshp_Zk. It
// is aliased Kucshp_ZkSum, the stockTableAll name that erpStockItem qualifies the stock column
// with. The inner and outer isnull make a part with no rows or only null stock sum to 0.0. The
// warehouse list unions a row with a blank code, standing for all warehouses, with the sm_cangk
// rows usable in the company whose literal follows warehouseHead. erpWarehouseStatement supplies
// the closing ") c " and then warehouseOrder. The price join ends at an open quote that erpJoins
// closes after the company code.
const ErpEdition BossedWangDaoEdition{
    .kind = ErpKind::BossedWd,
    .chooserText = u"王道8.2及以上版本"_s,
    .searchFormClass = u"BossedWdSearchForm"_s,
    .defaultFieldConfigPartNo = u"PartNo"_s,
    .stockTableAll = u"Kucshp_ZkSum"_s,
    .stockJoinAll = u"left join (select Peij_No, isnull(sum(isnull(Peij_kc,0.0)),0.0) Peij_kc from Kucshp_Zk "
                    u"Group By Peij_No) Kucshp_ZkSum on Kucshp_Info.Peij_No = Kucshp_ZkSum.Peij_No "_s,
    .priceJoin = u"left join Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No and Kucshp_Zk.GongSiNo = '"_s,
    .hasPriceSource = true,
    .companyStatement = u"select GongSiNo CompNo, GongSiMc CompName from Sm_GongSi order by GongSiNo "_s,
    .warehouseHead = u"select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' StockName union all "
                     u"select a.Cangk_dm StockNo, a.Cangk_mc StockName from sm_cangk a where "
                     u"cangk_CanUsedInGongSi = "_s,
    .warehouseOrder = u"order by c.StockNo "_s,
};

// Prices and the stock over all warehouses both come from the part's own Kucshp_Zk rows.
const ErpEdition BossedOtherEdition{
    .kind = ErpKind::BossedOther,
    .chooserText = u"博士德其它系列"_s,
    .searchFormClass = u"BossedOtherSearchForm"_s,
    .defaultFieldConfigPartNo = u"Peij_No"_s,
    .stockTableAll = u"Kucshp_Zk"_s,
    .joinAlways = u"left join Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No "_s,
    .hasPriceSource = false,
    .warehouseStatement = u"select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' StockName "
                          u"union all select a.Cangk_dm StockNo, a.Cangk_mc StockName from sm_cangk a) c order "
                          u"by c.StockNo "_s,
};

// As with the Bossed 8.2 edition, the all-warehouse stock is a derived table summing Amount per
// PartInnerCode, aliased tbStorageSubSum. Keeping the summed column's name Amount lets the
// layout's single stockColumn serve both the one-warehouse and all-warehouse cases. The price join
// also requires a fixed Unit text besides the company code, which limits the join to the rows of
// that unit. In the warehouse list the all-warehouses row is given Rid 0 in the union and the list
// is ordered by c.Rid.
const ErpEdition SiHuiEdition{
    .kind = ErpKind::SiHui,
    .chooserText = u"驷惠软件"_s,
    .searchFormClass = u"SiHuiSearchForm"_s,
    .defaultFieldConfigPartNo = u"PartCode"_s,
    .stockTableAll = u"tbStorageSubSum"_s,
    .stockJoinAll = u"left join (select PartInnerCode, isnull(sum(isnull(Amount,0.0)),0.0) Amount from "
                    u"tbStorageSub Group By PartInnerCode) tbStorageSubSum on tbInfoPart.InnerCode = "
                    u"tbStorageSubSum.PartInnerCode "_s,
    .priceJoin = u"left join tbInfoPartUnitsPrice on tbInfoPart.InnerCode = tbInfoPartUnitsPrice.PartInnerCode "
                 u"and tbInfoPartUnitsPrice.Unit = '基本单位' and tbInfoPartUnitsPrice.CompanyInnerCode = '"_s,
    .hasPriceSource = true,
    .companyStatement = u"select InnerCode CompNo, CompanyName CompName from tbInfoCompany order by CompNo "_s,
    .warehouseHead = u"select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName "
                     u"union all select a.ID rid, a.InnerCode StockNo, a.StorageName StockName from tbInfoStorage "
                     u"a where a.CompanyInnerCode = "_s,
    .warehouseOrder = u"order by c.Rid "_s,
};

} // namespace

// The names follow ErpTextField's order and equal the aliases the layouts' select items and the
// search query use. std::array::at throws std::out_of_range for ErpTextFieldCount or any value
// outside the twelve fields.
QString erpTextFieldName(ErpTextField field)
{
    static const std::array<const char *, ErpTextFieldCount> names = {
        "PartName", "PartNum", "PartUniversalNum", "OENo",     "ModeName", "PartUniversalMode", "Brand",
        "Area",     "Make",    "PartSpec",         "Standard", "Unit"};
    return QLatin1String(names.at(field));
}

// Ties the fixed 19 of ErpDatabaseLayout::defaultMappingColumns to the number of field-mapping
// targets, so adding a target without resizing the layouts' default lists stops the build.
static_assert(std::tuple_size_v<decltype(ErpDatabaseLayout::defaultMappingColumns)> == FieldTargets.size());

// Both Bossed series give "1", so this mapping is not one-to-one. The final return is reached only
// by a value outside the enumerators and gives the empty text.
QString erpSoftType(ErpKind kind)
{
    switch (kind) {
    case ErpKind::Wexel: return u"0"_s;
    case ErpKind::BossedWd:
    case ErpKind::BossedOther: return u"1"_s;
    case ErpKind::SiHui: return u"2"_s;
    case ErpKind::OnlineErp: return u"3"_s;
    }
    return {};
}

std::optional<ErpKind> erpKindOfSoftType(QStringView softType)
{
    // BossedOther is left out of the loop, so "1" resolves to BossedWd: BossedOther → "1" →
    // BossedWd loses the series. Any text no kind produces, such as "4", gives nullopt.
    for (ErpKind kind : {ErpKind::Wexel, ErpKind::BossedWd, ErpKind::SiHui, ErpKind::OnlineErp})
        if (softType == erpSoftType(kind))
            return kind;
    return std::nullopt;
}

// The function-local static is initialized once, on the first call, with copies of the layouts and
// editions placed into ErpProfileData's two bases. The entries follow the enum values 0 to 3:
// Wexel, BossedWd, BossedOther, SiHui. Both Bossed entries copy the same BossedLayout.
const ErpProfileData &erpProfile(ErpKind kind)
{
    // Built on first use, after the constants above.
    static const std::array<ErpProfileData, 4> profiles = {{{WexelLayout, WexelEdition},
                                                            {BossedLayout, BossedWangDaoEdition},
                                                            {BossedLayout, BossedOtherEdition},
                                                            {SiHuiLayout, SiHuiEdition}}};
    // OnlineErp has value 4 and no entry, so at() throws std::out_of_range for it.
    // erpDatabaseProfile is the lookup that keeps it out.
    return profiles.at(static_cast<size_t>(kind));
}

const ErpProfileData *erpDatabaseProfile(ErpKind kind)
{
    // Testing for OnlineErp first keeps the one kind without an entry away from erpProfile's bound
    // check.
    return kind == ErpKind::OnlineErp ? nullptr : &erpProfile(kind);
}

QString erpSettingsSection(ErpKind kind)
{
    const ErpProfileData *profile = erpDatabaseProfile(kind);
    // BossedOther gives "MSSQL_Pool_Local_Bossed", the same section as BossedWd, since both use
    // BossedLayout.
    return profile ? profile->settingsSection : QString();
}
