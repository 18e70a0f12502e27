/*
 * Holds the fixed per-source names and SQL fragments that the statement builders assemble SQL
 * from. Each ERP product has one ErpDatabaseLayout of tables and columns, and each chooser entry
 * has one ErpEdition saying where all-warehouse stock, prices and the company and warehouse lists
 * come from. ErpProfile pairs them into one ErpProfileData per ErpProfileKind, and two kinds share
 * the layout with SoftType "1". ErpSettingsSection maps a SoftType back to its Config.ini section.
 */
#include "core/ErpProfiles.h"

using namespace Qt::StringLiterals;

namespace
{

// The three products' databases. A text field's select item is used when the field mapping leaves the field
// empty; its filter column is what the field's filter edit is matched against (none: the edit filters nothing).

const ErpDatabaseLayout WexelLayout{
    .SoftType = u"0"_s,
    .SettingsSection = u"MSSQL_Pool_Local_Wexel"_s,
    .PartsTable = u"PartsInfo"_s,
    .RowIdColumn = u"PartsInfo.Rid"_s,
    .KeyColumn = u"PartsInfo.PartNo"_s,
    .HeadKeyColumns = u",PartsInfo.Rid, PartsInfo.PartNo"_s,
    .TextFields = {{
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
    .StockTableOne = u"PartsStock"_s,
    .StockColumn = u"Amount"_s,
    .StockJoinOne = u"left join PartsStock on PartsInfo.PartNo = PartsStock.PartNo and PartsStock.StockNo = '"_s,
    .PriceTable = u"PartsInfoExpandPrice"_s,
    .PriceColumns = {u"SalePrice1"_s, u"SalePrice2"_s, u"SalePrice3"_s, u"SalePrice4"_s, u"SalePrice5"_s},
    .WriteBackTable = u"partsinfo"_s,
    .WriteBackKey = u"PartNo"_s,
    .SchemaStatementEndsWithBlank = true,
};

// Each select item aliases this database's column to the name the outer query reads (Rid, PartNo,
// PartName and so on), because QueryHead's outer list uses those fixed names. Fields this database
// lacks select the empty literal and have no filter column, so their filter edits are ignored.
// Price columns 4 and 5 are empty, so those prices read as the constant zero unless the mapping
// names a column.
const ErpDatabaseLayout BossedLayout{
    .SoftType = u"1"_s,
    .SettingsSection = u"MSSQL_Pool_Local_Bossed"_s,
    .PartsTable = u"Kucshp_Info"_s,
    .RowIdColumn = u"Kucshp_Info.Reco_No1"_s,
    .KeyColumn = u"Kucshp_Info.Peij_No"_s,
    .HeadKeyColumns = u", Kucshp_Info.Reco_No1 Rid, Kucshp_Info.Peij_No PartNo"_s,
    .TextFields = {{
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
    .StockTableOne = u"Kucshp_Fl"_s,
    .StockColumn = u"Peij_Kc"_s,
    .StockJoinOne = u"left join Kucshp_Fl on Kucshp_Info.Peij_No = Kucshp_Fl.Peij_No and Kucshp_Fl.Cangk_Dm = '"_s,
    .PriceTable = u"Kucshp_Zk"_s,
    .PriceColumns = {u"Jiag_x1"_s, u"Jiag_x2"_s, u"Jiag_x3"_s, {}, {}},
    .WriteBackTable = u"Kucshp_info"_s,
    .WriteBackKey = u"Peij_No"_s,
    .SchemaStatementEndsWithBlank = false,
};

// Stock joins on the part's InnerCode rather than its key column, and the join text ends where the
// warehouse code is appended. PartSpec is wrapped in isnull so a missing spec reads as an empty
// text. As in the layout with SoftType "1", only three default price columns exist.
const ErpDatabaseLayout SiHuiLayout{
    .SoftType = u"2"_s,
    .SettingsSection = u"MSSQL_Pool_Local_SiHui"_s,
    .PartsTable = u"tbInfoPart"_s,
    .RowIdColumn = u"tbInfoPart.ID"_s,
    .KeyColumn = u"tbInfoPart.PartCode"_s,
    .HeadKeyColumns = u",tbInfoPart.ID Rid, tbInfoPart.PartCode PartNo"_s,
    .TextFields = {{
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
    .StockTableOne = u"tbStorageSub"_s,
    .StockColumn = u"Amount"_s,
    .StockJoinOne = u"left join tbStorageSub on tbInfoPart.InnerCode = tbStorageSub.PartInnerCode and "
                    u"tbStorageSub.StorageInnerCode = '"_s,
    .PriceTable = u"tbInfoPartUnitsPrice"_s,
    .PriceColumns = {u"OutPrice1"_s, u"OutPrice2"_s, u"OutPrice3"_s, {}, {}},
    .WriteBackTable = u"tbInfoPart"_s,
    .WriteBackKey = u"PartCode"_s,
    .SchemaStatementEndsWithBlank = false,
};

// The four entries of the import-source chooser, in the order of ErpProfileKind.

const ErpEdition WexelEdition{
    .Kind = ErpProfileKind::Wexel,
    .ChooserText = u"澄远软件"_s,
    .SearchFormClass = u"WexelSearchForm"_s,
    .DefaultFieldConfigPartNo = u"PartNo"_s,
    .StockTableAll = u"PartsStockTotal"_s,
    .StockJoinAll = u"left join PartsStockTotal on PartsInfo.PartNo = PartsStockTotal.PartNo "_s,
    .PriceJoin = u"left join PartsInfoExpandPrice on PartsInfo.PartNo = PartsInfoExpandPrice.PartNo "
                 u"and PartsInfoExpandPrice.CompNo = '"_s,
    .HasPriceSource = true,
    .CompanyStatement = u"select CompNo, CompName from Company order by CompNo "_s,
    .WarehouseHead = u"select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName "
                     u"union all select a.rid, a.StockNo, b.CompName+':'+a.StockName StockName from StockInfo a "
                     u"inner join Company b on a.CompNo = b.CompNo where a.CompNo = "_s,
    .WarehouseOrder = u"order by c.Rid "_s,
};

// StockJoinAll sums Peij_kc per part in a derived table aliased Kucshp_ZkSum, the name
// StockTableAll gives, so the stock item built from StockTableAll and StockColumn points into this
// sum. The warehouse list starts with a row whose StockNo is empty, and choosing that row makes
// ErpJoins and ErpStockItem use the all-warehouse source. The head stops at "cangk_CanUsedInGongSi
// = " so that ErpWarehouseStatement can append the quoted company code.
const ErpEdition BossedWangDaoEdition{
    .Kind = ErpProfileKind::BossedWD,
    .ChooserText = u"王道8.2及以上版本"_s,
    .SearchFormClass = u"BossedWdSearchForm"_s,
    .DefaultFieldConfigPartNo = u"PartNo"_s,
    .StockTableAll = u"Kucshp_ZkSum"_s,
    .StockJoinAll = u"left join (select Peij_No, isnull(sum(isnull(Peij_kc,0.0)),0.0) Peij_kc from Kucshp_Zk "
                    u"Group By Peij_No) Kucshp_ZkSum on Kucshp_Info.Peij_No = Kucshp_ZkSum.Peij_No "_s,
    .PriceJoin = u"left join Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No and Kucshp_Zk.GongSiNo = '"_s,
    .HasPriceSource = true,
    .CompanyStatement = u"select GongSiNo CompNo, GongSiMc CompName from Sm_GongSi order by GongSiNo "_s,
    .WarehouseHead = u"select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' StockName union all "
                     u"select a.Cangk_dm StockNo, a.Cangk_mc StockName from sm_cangk a where "
                     u"cangk_CanUsedInGongSi = "_s,
    .WarehouseOrder = u"order by c.StockNo "_s,
};

// Prices and the stock over all warehouses both come from the part's own Kucshp_Zk rows.
const ErpEdition BossedOtherEdition{
    .Kind = ErpProfileKind::BossedOther,
    .ChooserText = u"博士德其它系列"_s,
    .SearchFormClass = u"BossedOtherSearchForm"_s,
    .DefaultFieldConfigPartNo = u"Peij_No"_s,
    .StockTableAll = u"Kucshp_Zk"_s,
    .JoinAlways = u"left join Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No "_s,
    .HasPriceSource = false,
    .WarehouseStatement = u"select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' StockName "
                          u"union all select a.Cangk_dm StockNo, a.Cangk_mc StockName from sm_cangk a) c order "
                          u"by c.StockNo "_s,
};

// As in the edition above, StockJoinAll sums Amount per PartInnerCode in a derived table whose
// alias matches StockTableAll. Besides the company, PriceJoin also fixes the unit column to one
// text, so only price rows of that unit join. The all-warehouse row gets Rid 0 for the closing
// "order by c.Rid".
const ErpEdition SiHuiEdition{
    .Kind = ErpProfileKind::SiHui,
    .ChooserText = u"驷惠软件"_s,
    .SearchFormClass = u"SiHuiSearchForm"_s,
    .DefaultFieldConfigPartNo = u"PartCode"_s,
    .StockTableAll = u"tbStorageSubSum"_s,
    .StockJoinAll = u"left join (select PartInnerCode, isnull(sum(isnull(Amount,0.0)),0.0) Amount from "
                    u"tbStorageSub Group By PartInnerCode) tbStorageSubSum on tbInfoPart.InnerCode = "
                    u"tbStorageSubSum.PartInnerCode "_s,
    .PriceJoin = u"left join tbInfoPartUnitsPrice on tbInfoPart.InnerCode = tbInfoPartUnitsPrice.PartInnerCode "
                 u"and tbInfoPartUnitsPrice.Unit = '基本单位' and tbInfoPartUnitsPrice.CompanyInnerCode = '"_s,
    .HasPriceSource = true,
    .CompanyStatement = u"select InnerCode CompNo, CompanyName CompName from tbInfoCompany order by CompNo "_s,
    .WarehouseHead = u"select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName "
                     u"union all select a.ID rid, a.InnerCode StockNo, a.StorageName StockName from tbInfoStorage "
                     u"a where a.CompanyInnerCode = "_s,
    .WarehouseOrder = u"order by c.Rid "_s,
};

} // namespace

// Names are looked up by the enum value, so the array must follow ErpTextField's order; at()
// throws std::out_of_range for ErpTextFieldCount or any value past efUnit.
QString ErpTextFieldName(ErpTextField field)
{
    // The names double as the aliases the search statement gives mapped columns, so they must
    // match the outer list in QueryHead's callers.
    static const std::array<const char *, ErpTextFieldCount> names = {
        "PartName", "PartNum", "PartUniversalNum", "OENo",     "ModeName", "PartUniversalMode", "Brand",
        "Area",     "Make",    "PartSpec",         "Standard", "Unit"};
    return QLatin1String(names.at(field));
}

// Each entry copies its layout and edition into one ErpProfileData, so the layout with SoftType
// "1" is held twice.
const ErpProfileData &ErpProfile(ErpProfileKind kind)
{
    // Built on first use, after the constants above.
    static const std::array<ErpProfileData, 4> profiles = {{{WexelLayout, WexelEdition},
                                                            {BossedLayout, BossedWangDaoEdition},
                                                            {BossedLayout, BossedOtherEdition},
                                                            {SiHuiLayout, SiHuiEdition}}};
    // The array is indexed by the kind's underlying value, so its order must match ErpProfileKind,
    // from 0 for the first kind to 3 for the last.
    return profiles.at(static_cast<size_t>(kind));
}

// Scans the kinds in order and returns the first match. Both kinds with SoftType "1" share one
// layout, so either gives the same section; any other text yields an empty section.
QString ErpSettingsSection(const QString &softType)
{
    for (ErpProfileKind kind : AllErpProfileKinds)
        if (ErpProfile(kind).SoftType == softType)
            return ErpProfile(kind).SettingsSection;
    return {};
}
