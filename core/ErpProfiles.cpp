#include "core/ErpProfiles.h"

namespace
{

TErpProfile WexelProfile()
{
    TErpProfile p;
    p.Kind = TErpProfileKind::Wexel;
    p.ChooserText = QStringLiteral("澄远软件");
    p.SearchFormClass = QStringLiteral("TFrmSearchTargetDataForWexel");
    p.SoftType = QStringLiteral("0");
    p.SettingsSection = QStringLiteral("MSSQL_Pool_Local_Wexel");
    p.DefaultFieldConfigPartNo = QStringLiteral("PartNo");
    p.PartsTable = QStringLiteral("PartsInfo");
    p.RowIdColumn = QStringLiteral("PartsInfo.Rid");
    p.KeyColumn = QStringLiteral("PartsInfo.PartNo");
    p.HeadKeyColumns = QStringLiteral(",PartsInfo.Rid, PartsInfo.PartNo");
    p.TextFields = {{
        {QStringLiteral(", PartsInfo.PartName"), QStringLiteral("PartsInfo.PartName")},
        {QStringLiteral(", PartsInfo.PartNum"), QStringLiteral("PartsInfo.PartNum")},
        {QStringLiteral(", PartsInfo.PartUniversalNum"), QStringLiteral("PartsInfo.PartUniversalNum")},
        {QStringLiteral(", PartsInfo.OENo"), QStringLiteral("PartsInfo.OENo")},
        {QStringLiteral(", PartsInfo.ModeName"), QStringLiteral("PartsInfo.ModeName")},
        {QStringLiteral(", PartsInfo.PartUniversalMode"), QStringLiteral("PartsInfo.PartUniversalMode")},
        {QStringLiteral(", PartsInfo.Brand"), QStringLiteral("PartsInfo.Brand")},
        {QStringLiteral(", PartsInfo.Area"), QStringLiteral("PartsInfo.Area")},
        {QStringLiteral(", PartsInfo.Make"), QStringLiteral("PartsInfo.Make")},
        {QStringLiteral(", PartsInfo.PartSpec"), QStringLiteral("PartsInfo.PartSpec")},
        {QStringLiteral(", PartsInfo.Standard"), QStringLiteral("PartsInfo.Standard")},
        {QStringLiteral(", PartsInfo.Unit"), QString()},
    }};
    p.StockTableOne = QStringLiteral("PartsStock");
    p.StockTableAll = QStringLiteral("PartsStockTotal");
    p.StockColumn = QStringLiteral("Amount");
    p.PriceTable = QStringLiteral("PartsInfoExpandPrice");
    p.PriceColumns = {QStringLiteral("SalePrice1"), QStringLiteral("SalePrice2"), QStringLiteral("SalePrice3"),
                      QStringLiteral("SalePrice4"), QStringLiteral("SalePrice5")};
    p.StockJoinOne =
        QStringLiteral("left join PartsStock on PartsInfo.PartNo = PartsStock.PartNo and PartsStock.StockNo = '");
    p.StockJoinAll = QStringLiteral("left join PartsStockTotal on PartsInfo.PartNo = PartsStockTotal.PartNo ");
    p.PriceJoin = QStringLiteral("left join PartsInfoExpandPrice on PartsInfo.PartNo = PartsInfoExpandPrice.PartNo "
                                 "and PartsInfoExpandPrice.CompNo = '");
    p.HasPriceSource = true;
    p.CompanyStatement = QStringLiteral("select CompNo, CompName from Company order by CompNo ");
    p.WarehouseHead = QStringLiteral(
        "select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName union all "
        "select a.rid, a.StockNo, b.CompName+':'+a.StockName StockName from StockInfo a inner join Company b on "
        "a.CompNo = b.CompNo where a.CompNo = ");
    p.WarehouseOrder = QStringLiteral("order by c.Rid ");
    p.WriteBackTable = QStringLiteral("partsinfo");
    p.WriteBackKey = QStringLiteral("PartNo");
    p.SchemaStatementEndsWithBlank = true;
    return p;
}

TErpProfile BossedProfile(TErpProfileKind kind)
{
    const bool wangDao = kind == TErpProfileKind::BossedWD;
    TErpProfile p;
    p.Kind = kind;
    p.ChooserText = wangDao ? QStringLiteral("王道8.2及以上版本") : QStringLiteral("博士德其它系列");
    p.SearchFormClass = wangDao ? QStringLiteral("TFrmSearchTargetDataForBossedWD")
                                : QStringLiteral("TFrmSearchTargetDataForBossedOther");
    p.SoftType = QStringLiteral("1");
    p.SettingsSection = QStringLiteral("MSSQL_Pool_Local_Bossed");
    p.DefaultFieldConfigPartNo = wangDao ? QStringLiteral("PartNo") : QStringLiteral("Peij_No");
    p.PartsTable = QStringLiteral("Kucshp_Info");
    p.RowIdColumn = QStringLiteral("Kucshp_Info.Reco_No1");
    p.KeyColumn = QStringLiteral("Kucshp_Info.Peij_No");
    p.HeadKeyColumns = QStringLiteral(", Kucshp_Info.Reco_No1 Rid, Kucshp_Info.Peij_No PartNo");
    p.TextFields = {{
        {QStringLiteral(", Kucshp_Info.Peij_Mc PartName"), QStringLiteral("Kucshp_Info.Peij_Mc")},
        {QStringLiteral(", Kucshp_Info.Peij_Th PartNum"), QStringLiteral("Kucshp_Info.Peij_Th")},
        {QStringLiteral(", Kucshp_Info.Peij_Th_Ty PartUniversalNum"), QStringLiteral("Kucshp_Info.Peij_Th_Ty")},
        {QStringLiteral(", '' OENo"), QString()},
        {QStringLiteral(", Kucshp_Info.Peij_Cx ModeName"), QStringLiteral("Kucshp_Info.Peij_cx")},
        {QStringLiteral(", Kucshp_Info.Peij_Cx_Ty PartUniversalMode"), QStringLiteral("Kucshp_Info.Peij_Cx_Ty")},
        {QStringLiteral(", Kucshp_Info.Peij_PP Brand"), QStringLiteral("Kucshp_Info.Peij_PP")},
        {QStringLiteral(", Kucshp_Info.Peij_Cd Area"), QStringLiteral("Kucshp_Info.Peij_cd")},
        {QStringLiteral(", Kucshp_Info.Peij_Jk Make"), QStringLiteral("Kucshp_Info.Peij_Jk")},
        {QStringLiteral(", '' PartSpec"), QString()},
        {QStringLiteral(", '' Standard"), QString()},
        {QStringLiteral(", Kucshp_Info.Peij_Dw Unit"), QString()},
    }};
    p.StockTableOne = QStringLiteral("Kucshp_Fl");
    p.StockTableAll = wangDao ? QStringLiteral("Kucshp_ZkSum") : QStringLiteral("Kucshp_Zk");
    p.StockColumn = QStringLiteral("Peij_Kc");
    p.PriceTable = QStringLiteral("Kucshp_Zk");
    p.PriceColumns = {QStringLiteral("Jiag_x1"), QStringLiteral("Jiag_x2"), QStringLiteral("Jiag_x3"), QString(),
                      QString()};
    p.StockJoinOne =
        QStringLiteral("left join Kucshp_Fl on Kucshp_Info.Peij_No = Kucshp_Fl.Peij_No and Kucshp_Fl.Cangk_Dm = '");
    if (wangDao) {
        p.StockJoinAll = QStringLiteral("left join (select Peij_No, isnull(sum(isnull(Peij_kc,0.0)),0.0) Peij_kc "
                                        "from Kucshp_Zk Group By Peij_No) Kucshp_ZkSum on "
                                        "Kucshp_Info.Peij_No = Kucshp_ZkSum.Peij_No ");
        p.PriceJoin =
            QStringLiteral("left join Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No and Kucshp_Zk.GongSiNo = '");
        p.HasPriceSource = true;
        p.CompanyStatement =
            QStringLiteral("select GongSiNo CompNo, GongSiMc CompName from Sm_GongSi order by GongSiNo ");
        p.WarehouseHead = QStringLiteral(
            "select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' StockName union all "
            "select a.Cangk_dm StockNo, a.Cangk_mc StockName from sm_cangk a where cangk_CanUsedInGongSi = ");
        p.WarehouseOrder = QStringLiteral("order by c.StockNo ");
    } else {
        // Prices and the stock over all warehouses both come from the part's own Kucshp_Zk rows.
        p.JoinAlways = QStringLiteral("left join Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No ");
        p.HasPriceSource = false;
        p.WarehouseStatement = QStringLiteral(
            "select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' StockName union all "
            "select a.Cangk_dm StockNo, a.Cangk_mc StockName from sm_cangk a) c order by c.StockNo ");
    }
    p.WriteBackTable = QStringLiteral("Kucshp_info");
    p.WriteBackKey = QStringLiteral("Peij_No");
    p.SchemaStatementEndsWithBlank = false;
    return p;
}

TErpProfile SiHuiProfile()
{
    TErpProfile p;
    p.Kind = TErpProfileKind::SiHui;
    p.ChooserText = QStringLiteral("驷惠软件");
    p.SearchFormClass = QStringLiteral("TFrmSearchTargetDataForSiHui");
    p.SoftType = QStringLiteral("2");
    p.SettingsSection = QStringLiteral("MSSQL_Pool_Local_SiHui");
    p.DefaultFieldConfigPartNo = QStringLiteral("PartCode");
    p.PartsTable = QStringLiteral("tbInfoPart");
    p.RowIdColumn = QStringLiteral("tbInfoPart.ID");
    p.KeyColumn = QStringLiteral("tbInfoPart.PartCode");
    p.HeadKeyColumns = QStringLiteral(",tbInfoPart.ID Rid, tbInfoPart.PartCode PartNo");
    p.TextFields = {{
        {QStringLiteral(", tbInfoPart.PartName"), QStringLiteral("tbInfoPart.PartName")},
        {QStringLiteral(", tbInfoPart.SpecialType PartNum"), QStringLiteral("tbInfoPart.SpecialType")},
        {QStringLiteral(", tbInfoPart.CommonSpecialType PartUniversalNum"),
         QStringLiteral("tbInfoPart.CommonSpecialType")},
        {QStringLiteral(", '' OENo"), QString()},
        {QStringLiteral(", tbInfoPart.CarType ModeName"), QStringLiteral("tbInfoPart.CarType")},
        {QStringLiteral(", tbInfoPart.CommonCarType PartUniversalMode"), QStringLiteral("tbInfoPart.CommonCarType")},
        {QStringLiteral(", tbInfoPart.Brand"), QStringLiteral("tbInfoPart.Brand")},
        {QStringLiteral(", tbInfoPart.Produce Area"), QStringLiteral("tbInfoPart.Produce")},
        {QStringLiteral(", tbInfoPart.Import Make"), QStringLiteral("tbInfoPart.Import")},
        {QStringLiteral(", isnull(tbInfoPart.Spec,'') PartSpec"), QStringLiteral("tbInfoPart.Spec")},
        {QStringLiteral(", '' Standard"), QString()},
        {QStringLiteral(", tbInfoPart.Unit"), QString()},
    }};
    p.StockTableOne = QStringLiteral("tbStorageSub");
    p.StockTableAll = QStringLiteral("tbStorageSubSum");
    p.StockColumn = QStringLiteral("Amount");
    p.PriceTable = QStringLiteral("tbInfoPartUnitsPrice");
    p.PriceColumns = {QStringLiteral("OutPrice1"), QStringLiteral("OutPrice2"), QStringLiteral("OutPrice3"), QString(),
                      QString()};
    p.StockJoinOne = QStringLiteral("left join tbStorageSub on tbInfoPart.InnerCode = tbStorageSub.PartInnerCode and "
                                    "tbStorageSub.StorageInnerCode = '");
    p.StockJoinAll = QStringLiteral("left join (select PartInnerCode, isnull(sum(isnull(Amount,0.0)),0.0) Amount "
                                    "from tbStorageSub Group By PartInnerCode) tbStorageSubSum on "
                                    "tbInfoPart.InnerCode = tbStorageSubSum.PartInnerCode ");
    p.PriceJoin = QStringLiteral("left join tbInfoPartUnitsPrice on tbInfoPart.InnerCode = "
                                 "tbInfoPartUnitsPrice.PartInnerCode and tbInfoPartUnitsPrice.Unit = '基本单位' and "
                                 "tbInfoPartUnitsPrice.CompanyInnerCode = '");
    p.HasPriceSource = true;
    p.CompanyStatement =
        QStringLiteral("select InnerCode CompNo, CompanyName CompName from tbInfoCompany order by CompNo ");
    p.WarehouseHead = QStringLiteral(
        "select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName union all "
        "select a.ID rid, a.InnerCode StockNo, a.StorageName StockName from tbInfoStorage a where "
        "a.CompanyInnerCode = ");
    p.WarehouseOrder = QStringLiteral("order by c.Rid ");
    p.WriteBackTable = QStringLiteral("tbInfoPart");
    p.WriteBackKey = QStringLiteral("PartCode");
    p.SchemaStatementEndsWithBlank = false;
    return p;
}

} // namespace

QString ErpTextFieldName(TErpTextField field)
{
    static const std::array<const char *, ErpTextFieldCount> names = {
        "PartName", "PartNum", "PartUniversalNum", "OENo",     "ModeName", "PartUniversalMode", "Brand",
        "Area",     "Make",    "PartSpec",         "Standard", "Unit"};
    return QLatin1String(names.at(field));
}

const TErpProfile &ErpProfile(TErpProfileKind kind)
{
    static const std::array<TErpProfile, 4> profiles = {WexelProfile(), BossedProfile(TErpProfileKind::BossedWD),
                                                        BossedProfile(TErpProfileKind::BossedOther), SiHuiProfile()};
    return profiles.at(static_cast<size_t>(kind));
}

QString ErpSettingsSection(const QString &softType)
{
    for (TErpProfileKind kind : AllErpProfileKinds)
        if (ErpProfile(kind).SoftType == softType)
            return ErpProfile(kind).SettingsSection;
    return {};
}
