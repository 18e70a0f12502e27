// Statement texts for the ERP databases, checked character for character: the ERP databases receive them
// as they stand, so a blank more or less is a fault.
#include "core/ErpStatements.h"

#include <QtTest>

// Registering these three types with the meta-type system lets them serve as QTest data columns,
// so QTest::addColumn and QFETCH can carry them from the _data slots to the test slots.
Q_DECLARE_METATYPE(ErpKind)
Q_DECLARE_METATYPE(ErpSearchRequest)
Q_DECLARE_METATYPE(ErpMapping)

namespace
{

// Opening of the Wexel paging statement, shared by the search rows. It stops right after
// PartsInfo.PartNo so that the default column list, which begins with ", PartsInfo.PartName", can
// be joined on directly. The auto-sync rows select fewer columns, so they spell out their own head
// instead.
const QString WexelHead = QStringLiteral(
    "with tempList as (select ROW_NUMBER() OVER (ORDER BY a.Rid) RowNo, a.QelSyncState, a.QelSyncStateDesc, "
    "a.PartNo, a.PartName, a.OENo, a.PartNum, a.PartUniversalNum, a.Brand, a.ModeName, a.PartUniversalMode, a.Area, "
    "a.PartSpec, a.Standard, a.Make, a.Unit, a.StockAmount, a.SalePrice1, a.SalePrice2, a.SalePrice3, a.SalePrice4, "
    "a.SalePrice5 from (      select PartsInfo.QelSyncState, Case PartsInfo.QelSyncState when 0 then '未同步' "
    "when 1 then '未上架' when 2 then '已上架' when 3 then '已下架' else '' end QelSyncStateDesc,PartsInfo.Rid, "
    "PartsInfo.PartNo");

// Long statements differ somewhere in the middle: name the place instead of truncated texts.
QString firstDifference(const QString &actual, const QString &expected)
{
    // Walks both strings to the first index where they differ. For "abc" against "abd", i stops at
    // 2. When one text is a prefix of the other, i stops at the shorter length.
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual.at(i) == expected.at(i))
        ++i;
    // An empty result means both strings ended together with no mismatch, so they are equal.
    // COMPARE_TEXT treats that as a pass.
    if (i == actual.size() && i == expected.size())
        return {};
    // Shows a 60-character window starting 20 characters before the mismatch, clamped at 0. A
    // mismatch at 150 shows characters 130 to 189 of each text, and a mismatch at 5 shows 0 to 59.
    // QString::mid returns a shorter or empty text past the end.
    return QStringLiteral("at %1: actual [%2] expected [%3]")
        .arg(i)
        .arg(actual.mid(qMax<qsizetype>(0, i - 20), 60), expected.mid(qMax<qsizetype>(0, i - 20), 60));
}

// firstDifference runs twice: once for the check and again only to build the failure message. It
// has to be a macro because QVERIFY2 returns from the enclosing test function on failure.
#define COMPARE_TEXT(actual, expected)                                                                                 \
    QVERIFY2(firstDifference(actual, expected).isEmpty(), qPrintable(firstDifference(actual, expected)))

} // namespace

// Each name_data and name pair forms a data-driven test: QtTest first runs the _data slot to build
// rows, then runs the test slot once per row, reading the row through QFETCH. autoSyncPages and
// settingsSections have no _data partner, so each runs once.
class TestErpStatements : public QObject
{
    Q_OBJECT
  private slots:
    void schemaStatement_data();
    void schemaStatement();
    void sourceLists_data();
    void sourceLists();
    void writeBack_data();
    void writeBack();
    void searchStatements_data();
    void searchStatements();
    void autoSyncStatements_data();
    void autoSyncStatements();
    void autoSyncPages();
    void settingsSections();
    void softTypeTexts_data();
    void softTypeTexts();
    void textsOfNoKind_data();
    void textsOfNoKind();
    void mappingColumns_data();
    void mappingColumns();
};

void TestErpStatements::schemaStatement_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<QString>("expected");
    // The Wexel text keeps a blank after the closing "end" and the other kinds do not. The
    // comparison is exact, so that blank is part of the expectation, as the row name records.
    QTest::newRow("maker, blank after end")
        << ErpKind::Wexel
        << QStringLiteral("if not exists(select 1 from syscolumns c inner join sysobjects o on c.id = o.id where "
                          "o.xtype = 'U' and o.name = 'PartsInfo' and c.name = 'QelSyncState') begin   ALTER TABLE "
                          "dbo.PartsInfo ADD QelSyncState int NOT NULL CONSTRAINT DF_PartsInfo_QelSyncState "
                          "DEFAULT 0 end ");
    // Both Bossed series add the column to the same Kucshp_Info table, so one expected text serves
    // both rows.
    const QString bossed = QStringLiteral(
        "if not exists(select 1 from syscolumns c inner join sysobjects o on c.id = o.id where o.xtype = 'U' and "
        "o.name = 'Kucshp_Info' and c.name = 'QelSyncState') begin   ALTER TABLE dbo.Kucshp_Info ADD QelSyncState "
        "int NOT NULL CONSTRAINT DF_Kucshp_Info_QelSyncState DEFAULT 0 end");
    QTest::newRow("bossed wd") << ErpKind::BossedWd << bossed;
    QTest::newRow("bossed other") << ErpKind::BossedOther << bossed;
    QTest::newRow("sihui") << ErpKind::SiHui
                           << QStringLiteral(
                                  "if not exists(select 1 from syscolumns c inner join sysobjects o on c.id = o.id "
                                  "where o.xtype = 'U' and o.name = 'tbInfoPart' and c.name = 'QelSyncState') "
                                  "begin   ALTER TABLE dbo.tbInfoPart ADD QelSyncState int NOT NULL CONSTRAINT "
                                  "DF_tbInfoPart_QelSyncState DEFAULT 0 end");
}

void TestErpStatements::schemaStatement()
{
    QFETCH(ErpKind, kind);
    QFETCH(QString, expected);
    // The statement is built from erpProfile(kind), not from the kind itself, so each row also
    // exercises the profile lookup for that kind.
    QCOMPARE(erpSchemaStatement(erpProfile(kind)), expected);
}

// The company code lands between single quotes, with every quote doubled. So "O'Neil''s" becomes
// 'O''Neil''''s' (one quote becomes two, two become four), and an empty code gives ''.
void TestErpStatements::sourceLists_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<QString>("companyCode");
    QTest::addColumn<QString>("companies");
    QTest::addColumn<QString>("warehouses");

    // The Wexel warehouse statement up to "a.CompNo = ". Each Wexel row appends the quoted company
    // code and the closing "') c order by c.Rid ".
    const QString wexelHead = QStringLiteral(
        "select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName union all select "
        "a.rid, a.StockNo, b.CompName+':'+a.StockName StockName from StockInfo a inner join Company b on a.CompNo = "
        "b.CompNo where a.CompNo = ");
    // The company statements end in a trailing blank. The exact comparison checks it.
    const QString wexelCompanies = QStringLiteral("select CompNo, CompName from Company order by CompNo ");
    QTest::newRow("maker") << ErpKind::Wexel << "C01" << wexelCompanies
                           << wexelHead + QStringLiteral("'C01') c order by c.Rid ");
    QTest::newRow("maker, quote doubled") << ErpKind::Wexel << "O'Neil''s" << wexelCompanies
                                          << wexelHead + QStringLiteral("'O''Neil''''s') c order by c.Rid ");
    QTest::newRow("maker, no company") << ErpKind::Wexel << "" << wexelCompanies
                                       << wexelHead + QStringLiteral("'') c order by c.Rid ");
    // For BossedWd, the company code filters sm_cangk through cangk_CanUsedInGongSi. The list is
    // ordered by StockNo because it has no Rid column, unlike the Wexel and SiHui lists.
    QTest::newRow("bossed wd") << ErpKind::BossedWd << "01"
                               << QStringLiteral("select GongSiNo CompNo, GongSiMc CompName from Sm_GongSi order by "
                                                 "GongSiNo ")
                               << QStringLiteral(
                                      "select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' "
                                      "StockName union all select a.Cangk_dm StockNo, a.Cangk_mc StockName "
                                      "from sm_cangk a where cangk_CanUsedInGongSi = '01') c order by "
                                      "c.StockNo ");
    // BossedOther has no company statement, so the expected text is empty. Its warehouse statement
    // has no where clause, so the code "01" does not appear in it.
    QTest::newRow("bossed other ignores the company")
        << ErpKind::BossedOther << "01" << QString()
        << QStringLiteral("select c.StockNo, c.StockName from (select '' StockNo, '全部仓库总数量' StockName union all "
                          "select a.Cangk_dm StockNo, a.Cangk_mc StockName from sm_cangk a) c order by c.StockNo ");
    QTest::newRow("sihui, quote doubled")
        << ErpKind::SiHui << "X'1"
        << QStringLiteral("select InnerCode CompNo, CompanyName CompName from tbInfoCompany order by CompNo ")
        << QStringLiteral("select c.StockNo, c.StockName from (select 0 Rid, '' StockNo, '全部仓库总数量' StockName "
                          "union all select a.ID rid, a.InnerCode StockNo, a.StorageName StockName from tbInfoStorage "
                          "a where a.CompanyInnerCode = 'X''1') c order by c.Rid ");
}

void TestErpStatements::sourceLists()
{
    QFETCH(ErpKind, kind);
    QFETCH(QString, companyCode);
    QFETCH(QString, companies);
    QFETCH(QString, warehouses);
    const ErpProfileData &profile = erpProfile(kind);
    QCOMPARE(erpCompanyStatement(profile), companies);
    // hasPriceSource must be true exactly when the kind has a company statement. In these rows
    // that holds for every kind except BossedOther.
    QCOMPARE(profile.hasPriceSource, !companies.isEmpty());
    QCOMPARE(erpWarehouseStatement(profile, companyCode), warehouses);
}

// Each kind writes the sync state into its own part table, keyed on its own part-number column.
// The part number is quoted with doubled quotes, and the state number is inserted as given.
void TestErpStatements::writeBack_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("partNo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("maker") << ErpKind::Wexel << 2 << "A-1"
                           << "update partsinfo set QelSyncState = 2 where PartNo='A-1'";
    QTest::newRow("bossed") << ErpKind::BossedWd << 1 << "B 2"
                            << "update Kucshp_info set QelSyncState = 1 where Peij_No='B 2'";
    QTest::newRow("bossed other series") << ErpKind::BossedOther << 3 << "B 3"
                                         << "update Kucshp_info set QelSyncState = 3 where Peij_No='B 3'";
    QTest::newRow("sihui, quote doubled") << ErpKind::SiHui << 2 << "X'Y"
                                          << "update tbInfoPart set QelSyncState = 2 where PartCode='X''Y'";
    // OnlineErp has no local database, so it yields an empty statement rather than some update.
    QTest::newRow("online kind writes nothing") << ErpKind::OnlineErp << 1 << "A"
                                                << "";
}

void TestErpStatements::writeBack()
{
    QFETCH(ErpKind, kind);
    QFETCH(int, state);
    QFETCH(QString, partNo);
    QFETCH(QString, expected);
    // erpWriteBackStatement takes the kind directly rather than a profile. That allows OnlineErp,
    // for which erpDatabaseProfile returns null (see mappingColumns), to be passed.
    QCOMPARE(erpWriteBackStatement(kind, state, partNo), expected);
}

// Each row holds the expected paging statement and count statement for a request. An empty page
// column means only the count statement is checked for that row.
void TestErpStatements::searchStatements_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<ErpSearchRequest>("request");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("count");

    // The default Wexel text columns, in the order they follow PartNo in the select list.
    const QString wexelDefaults = QStringLiteral(
        ", PartsInfo.PartName, PartsInfo.PartNum, PartsInfo.PartUniversalNum, PartsInfo.OENo, PartsInfo.ModeName, "
        "PartsInfo.PartUniversalMode, PartsInfo.Brand, PartsInfo.Area, PartsInfo.Make, PartsInfo.PartSpec, "
        "PartsInfo.Standard, PartsInfo.Unit");
    // Price columns wrapped in isnull with 0.0, so a part with no price row for the company still
    // yields numbers.
    const QString wexelPrices = QStringLiteral(
        ", isnull(PartsInfoExpandPrice.SalePrice1,0.0) SalePrice1, isnull(PartsInfoExpandPrice.SalePrice2,0.0) "
        "SalePrice2, isnull(PartsInfoExpandPrice.SalePrice3,0.0) SalePrice3, "
        "isnull(PartsInfoExpandPrice.SalePrice4,0.0) SalePrice4, isnull(PartsInfoExpandPrice.SalePrice5,0.0) "
        "SalePrice5");
    {
        // Only the state and company are set. The expected page texts show the request's default
        // paging as "top 50" with "RowNo > 0". With no warehouse, stock comes from
        // PartsStockTotal.
        ErpSearchRequest r;
        r.stateValue = QStringLiteral("0");
        r.compNo = QStringLiteral("C01");
        const QString joins = QStringLiteral(
            "left join PartsStockTotal on PartsInfo.PartNo = PartsStockTotal.PartNo left join PartsInfoExpandPrice on "
            "PartsInfo.PartNo = PartsInfoExpandPrice.PartNo and PartsInfoExpandPrice.CompNo = 'C01' ");
        // "where 1=1 " lets every condition be appended as " and ...", which yields the double
        // blank before the first condition. A state value of "0" becomes a plain equality on
        // QelSyncState.
        const QString where = QStringLiteral("where 1=1  and PartsInfo.QelSyncState = 0 ");
        QTest::newRow("maker, first page, all warehouses")
            << ErpKind::Wexel << r
            << WexelHead + wexelDefaults + QStringLiteral(", isnull(PartsStockTotal.Amount,0.0) StockAmount") +
                   wexelPrices + QStringLiteral(" from PartsInfo ") + joins + where +
                   QStringLiteral(") a )  select top 50 * from tempList where RowNo > 0")
            << QStringLiteral("select count(1) total from PartsInfo ") + joins + where;
    }
    {
        // Mapped columns, filters with a quote and a wildcard, one warehouse, the key filter last.
        ErpSearchRequest r;
        // According to the expected where clause, state "4" becomes "(QelSyncState = 1 or
        // QelSyncState = 2)". The name filter is trimmed, and its quote doubled, to give
        // '%刹车''片%'. The % in "B%" is not escaped, giving '%B%%'. The OENo and Unit filters
        // produce no condition.
        r.stateValue = QStringLiteral("4");
        r.filters[efPartName] = QStringLiteral(" 刹车'片 ");
        r.filters[efBrand] = QStringLiteral("B%");
        r.filters[efOENo] = QStringLiteral("ignored");
        r.filters[efUnit] = QStringLiteral("never");
        // Mapping overrides change both the select list and the where clause. Brand reads
        // Peij_Pinpai instead of the default Peij_PP, stock reads Peij_Kc2, and salePrice index 3
        // feeds SalePrice4, so the index is zero-based.
        r.mapping.text[efBrand] = QStringLiteral("Peij_Pinpai");
        r.mapping.stockAmount = QStringLiteral("Peij_Kc2");
        r.mapping.salePrice[3] = QStringLiteral("Jiag_x4");
        r.partNoFilter = QStringLiteral("P'1");
        r.stockNo = QStringLiteral("W'1");
        r.compNo = QStringLiteral("01");
        // perPage 20 and page 3 give "top 20" and "RowNo > 40", that is (3 - 1) * 20 rows skipped.
        r.perPageText = QStringLiteral(" 20 ");
        r.perPage = 20;
        r.page = 3;
        // With one warehouse, the Bossed WD statement joins Kucshp_Fl on that warehouse first,
        // then Kucshp_Zk on the company, with both codes quoted and doubled.
        const QString joins = QStringLiteral(
            "left join Kucshp_Fl on Kucshp_Info.Peij_No = Kucshp_Fl.Peij_No and Kucshp_Fl.Cangk_Dm = 'W''1' left join "
            "Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No and Kucshp_Zk.GongSiNo = '01' ");
        // In the expected texts each filter condition ends with a blank except the part-number
        // filter. That filter comes last and has none, so this where clause ends without a
        // trailing blank.
        const QString where = QStringLiteral(
            "where 1=1  and (Kucshp_Info.QelSyncState = 1 or Kucshp_Info.QelSyncState = 2)  and Kucshp_Info.Peij_Mc "
            "like '%刹车''片%'  and Kucshp_Info.Peij_Pinpai like '%B%%'  and Kucshp_Info.Peij_No like '%P''1%'");
        // Bossed has no OENo, PartSpec or Standard columns, so those are selected as ''.
        // SalePrice5 is a zero constant, because the Bossed price table offers only four price
        // columns here.
        QTest::newRow("bossed wd, mapped, filtered")
            << ErpKind::BossedWd << r
            << QStringLiteral(
                   "with tempList as (select ROW_NUMBER() OVER (ORDER BY a.Rid) RowNo, a.QelSyncState, "
                   "a.QelSyncStateDesc, a.PartNo, a.PartName, a.OENo, a.PartNum, a.PartUniversalNum, a.Brand, "
                   "a.ModeName, a.PartUniversalMode, a.Area, a.PartSpec, a.Standard, a.Make, a.Unit, a.StockAmount, "
                   "a.SalePrice1, a.SalePrice2, a.SalePrice3, a.SalePrice4, a.SalePrice5 from (      select "
                   "Kucshp_Info.QelSyncState, Case Kucshp_Info.QelSyncState when 0 then '未同步' when 1 then '未上架' "
                   "when 2 then '已上架' when 3 then '已下架' else '' end QelSyncStateDesc, Kucshp_Info.Reco_No1 Rid, "
                   "Kucshp_Info.Peij_No PartNo, Kucshp_Info.Peij_Mc PartName, Kucshp_Info.Peij_Th PartNum, "
                   "Kucshp_Info.Peij_Th_Ty PartUniversalNum, '' OENo, Kucshp_Info.Peij_Cx ModeName, "
                   "Kucshp_Info.Peij_Cx_Ty PartUniversalMode, Kucshp_Info.Peij_Pinpai Brand, Kucshp_Info.Peij_Cd Area, "
                   "Kucshp_Info.Peij_Jk Make, '' PartSpec, '' Standard, Kucshp_Info.Peij_Dw Unit, "
                   "isnull(Kucshp_Fl.Peij_Kc2,0.0) StockAmount, isnull(Kucshp_Zk.Jiag_x1,0.0) SalePrice1, "
                   "isnull(Kucshp_Zk.Jiag_x2,0.0) SalePrice2, isnull(Kucshp_Zk.Jiag_x3,0.0) SalePrice3, "
                   "isnull(Kucshp_Zk.Jiag_x4,0.0) SalePrice4, Convert(numeric(24,6),0.0) SalePrice5 from "
                   "Kucshp_Info ") +
                   joins + where + QStringLiteral(") a )  select top 20 * from tempList where RowNo > 40")
            << QStringLiteral("select count(1) total from Kucshp_Info ") + joins + where;
    }
    {
        // BossedOther ignores the company code, and joins Kucshp_Zk before Kucshp_Fl with no
        // company condition. The PartSpec filter is dropped because Bossed has no PartSpec column.
        // The page statement is not checked in this row.
        ErpSearchRequest r;
        r.stockNo = QStringLiteral("K1");
        r.compNo = QStringLiteral("ignored");
        r.filters[efPartSpec] = QStringLiteral("x");
        const QString joins = QStringLiteral(
            "left join Kucshp_Zk on Kucshp_Info.Peij_No = Kucshp_Zk.Peij_No left join Kucshp_Fl on Kucshp_Info.Peij_No "
            "= Kucshp_Fl.Peij_No and Kucshp_Fl.Cangk_Dm = 'K1' ");
        QTest::newRow("bossed other, one warehouse, unmapped PartSpec not filtered")
            << ErpKind::BossedOther << r << QString()
            << QStringLiteral("select count(1) total from Kucshp_Info ") + joins + QStringLiteral("where 1=1 ");
    }
    {
        // SiHui maps PartSpec to tbInfoPart.Spec and has no Standard column, so only the Spec
        // filter appears. With no warehouse, stock is summed per part from tbStorageSub. Prices
        // come from tbInfoPartUnitsPrice for the fixed unit and the quoted company.
        ErpSearchRequest r;
        r.stateValue = QStringLiteral("2");
        r.filters[efPartSpec] = QStringLiteral("12V");
        r.filters[efStandard] = QStringLiteral("ignored");
        r.compNo = QStringLiteral("G1");
        QTest::newRow("sihui, all warehouses, PartSpec filtered")
            << ErpKind::SiHui << r << QString()
            << QStringLiteral(
                   "select count(1) total from tbInfoPart left join (select PartInnerCode, "
                   "isnull(sum(isnull(Amount,0.0)),0.0) Amount from tbStorageSub Group By PartInnerCode) "
                   "tbStorageSubSum on tbInfoPart.InnerCode = tbStorageSubSum.PartInnerCode left join "
                   "tbInfoPartUnitsPrice on tbInfoPart.InnerCode = tbInfoPartUnitsPrice.PartInnerCode and "
                   "tbInfoPartUnitsPrice.Unit = '基本单位' and tbInfoPartUnitsPrice.CompanyInnerCode = 'G1' where 1=1 "
                   " and tbInfoPart.QelSyncState = 2  and tbInfoPart.Spec like '%12V%' ");
    }
}

void TestErpStatements::searchStatements()
{
    QFETCH(ErpKind, kind);
    QFETCH(ErpSearchRequest, request);
    QFETCH(QString, page);
    QFETCH(QString, count);
    const ErpStatementPair statements = erpSearchStatements(erpProfile(kind), request);
    // The page statement is compared only when the row provides one. COMPARE_TEXT is used there
    // because those texts are long and a mismatch should name its position. The count is always
    // compared exactly.
    if (!page.isEmpty())
        COMPARE_TEXT(statements.page, page);
    QCOMPARE(statements.count, count);
}

// Auto-sync statements select only the key, the stock and the five prices, and always filter on
// states 1 or 2. The test function passes the company "C'1", which appears as 'C''1'. Pages are
// 500 rows.
void TestErpStatements::autoSyncStatements_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<ErpMapping>("mapping");
    QTest::addColumn<QString>("stockNo");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("count");

    const QString wexelJoins = QStringLiteral(
        "left join PartsStockTotal on PartsInfo.PartNo = PartsStockTotal.PartNo left join PartsInfoExpandPrice on "
        "PartsInfo.PartNo = PartsInfoExpandPrice.PartNo and PartsInfoExpandPrice.CompNo = 'C''1' ");
    const QString wexelWhere =
        QStringLiteral("where 1=1  and (PartsInfo.QelSyncState = 1 or PartsInfo.QelSyncState = 2) ");
    // The page statement ends open with "RowNo >  ". erpAutoSyncPageStatement appends the row
    // offset to it later (see autoSyncPages).
    QTest::newRow("maker, all warehouses, no mapping")
        << ErpKind::Wexel << ErpMapping() << QString()
        << QStringLiteral(
               "with tempList as (select ROW_NUMBER() OVER (ORDER BY a.Rid) RowNo, a.QelSyncState, a.QelSyncStateDesc, "
               "a.PartNo, a.StockAmount, a.SalePrice1, a.SalePrice2, a.SalePrice3, a.SalePrice4, a.SalePrice5 from ("
               "      select PartsInfo.QelSyncState, Case PartsInfo.QelSyncState when 0 then '未同步' when 1 then "
               "'未上架' when 2 then '已上架' when 3 then '已下架' else '' end QelSyncStateDesc,PartsInfo.Rid, "
               "PartsInfo.PartNo, isnull(PartsStockTotal.Amount,0.0) StockAmount, "
               "isnull(PartsInfoExpandPrice.SalePrice1,0.0) SalePrice1, isnull(PartsInfoExpandPrice.SalePrice2,0.0) "
               "SalePrice2, isnull(PartsInfoExpandPrice.SalePrice3,0.0) SalePrice3, "
               "isnull(PartsInfoExpandPrice.SalePrice4,0.0) SalePrice4, isnull(PartsInfoExpandPrice.SalePrice5,0.0) "
               "SalePrice5 from PartsInfo ") +
               wexelJoins + wexelWhere + QStringLiteral(") a )  select top 500 * from tempList where RowNo >  ")
        << QStringLiteral("select count(1) total from PartsInfo ") + wexelJoins + wexelWhere;

    // Only price 4 is mapped, so stock stays at the default Peij_Kc. SalePrice4 reads Jiag_x4 and
    // SalePrice5 stays a zero constant. The count statement is not checked in this row.
    ErpMapping price4;
    price4.salePrice[3] = QStringLiteral("Jiag_x4");
    QTest::newRow("bossed wd, price 4 mapped, one warehouse")
        << ErpKind::BossedWd << price4 << QStringLiteral("W1")
        << QStringLiteral(
               "with tempList as (select ROW_NUMBER() OVER (ORDER BY a.Rid) RowNo, a.QelSyncState, a.QelSyncStateDesc, "
               "a.PartNo, a.StockAmount, a.SalePrice1, a.SalePrice2, a.SalePrice3, a.SalePrice4, a.SalePrice5 from ("
               "      select Kucshp_Info.QelSyncState, Case Kucshp_Info.QelSyncState when 0 then '未同步' when 1 then "
               "'未上架' when 2 then '已上架' when 3 then '已下架' else '' end QelSyncStateDesc, Kucshp_Info.Reco_No1 "
               "Rid, Kucshp_Info.Peij_No PartNo, isnull(Kucshp_Fl.Peij_Kc,0.0) StockAmount, "
               "isnull(Kucshp_Zk.Jiag_x1,0.0) SalePrice1, isnull(Kucshp_Zk.Jiag_x2,0.0) SalePrice2, "
               "isnull(Kucshp_Zk.Jiag_x3,0.0) SalePrice3, isnull(Kucshp_Zk.Jiag_x4,0.0) SalePrice4, "
               "Convert(numeric(24,6),0.0) SalePrice5 from Kucshp_Info left join Kucshp_Fl on Kucshp_Info.Peij_No = "
               "Kucshp_Fl.Peij_No and Kucshp_Fl.Cangk_Dm = 'W1' left join Kucshp_Zk on Kucshp_Info.Peij_No = "
               "Kucshp_Zk.Peij_No and Kucshp_Zk.GongSiNo = 'C''1' where 1=1  and (Kucshp_Info.QelSyncState = 1 or "
               "Kucshp_Info.QelSyncState = 2) ) a )  select top 500 * from tempList where RowNo >  ")
        << QString();
    // With all warehouses and no company join for BossedOther, only Kucshp_Zk is joined. The page
    // statement is not checked in this row.
    QTest::newRow("bossed other, all warehouses from Kucshp_Zk")
        << ErpKind::BossedOther << ErpMapping() << QString() << QString()
        << QStringLiteral("select count(1) total from Kucshp_Info left join Kucshp_Zk on Kucshp_Info.Peij_No = "
                          "Kucshp_Zk.Peij_No where 1=1  and (Kucshp_Info.QelSyncState = 1 or Kucshp_Info.QelSyncState "
                          "= 2) ");
}

void TestErpStatements::autoSyncStatements()
{
    QFETCH(ErpKind, kind);
    QFETCH(ErpMapping, mapping);
    QFETCH(QString, stockNo);
    QFETCH(QString, page);
    QFETCH(QString, count);
    const ErpStatementPair statements =
        erpAutoSyncStatements(erpProfile(kind), mapping, stockNo, QStringLiteral("C'1"));
    // Both checks are skipped when their expected text is empty, so each row can pin down only one
    // of the two statements.
    if (!page.isEmpty())
        COMPARE_TEXT(statements.page, page);
    if (!count.isEmpty())
        QCOMPARE(statements.count, count);
}

// The appended offset text depends on the second argument as well as the page. With 500 it is " 0
// " with blanks, and with 501 it is "0". For 1200 and page 3 it is "1000", which is (3 - 1) * 500,
// matching the 500-row auto-sync page.
void TestErpStatements::autoSyncPages()
{
    const QString head = QStringLiteral("... where RowNo >  ");
    QCOMPARE(erpAutoSyncPageStatement(head, 500, 1), head + QStringLiteral(" 0 "));
    QCOMPARE(erpAutoSyncPageStatement(head, 501, 1), head + QStringLiteral("0"));
    QCOMPARE(erpAutoSyncPageStatement(head, 1200, 3), head + QStringLiteral("1000"));
}

void TestErpStatements::settingsSections()
{
    QCOMPARE(erpSettingsSection(ErpKind::Wexel), QStringLiteral("MSSQL_Pool_Local_Wexel"));
    QCOMPARE(erpSettingsSection(ErpKind::BossedWd), QStringLiteral("MSSQL_Pool_Local_Bossed"));
    QCOMPARE(erpSettingsSection(ErpKind::BossedOther), QStringLiteral("MSSQL_Pool_Local_Bossed"));
    QCOMPARE(erpSettingsSection(ErpKind::SiHui), QStringLiteral("MSSQL_Pool_Local_SiHui"));
    QCOMPARE(erpSettingsSection(ErpKind::OnlineErp), QString());
    // Both Bossed series read their connection settings from one section, so their profiles must
    // agree on settingsSection.
    QCOMPARE(erpProfile(ErpKind::BossedOther).settingsSection, erpProfile(ErpKind::BossedWd).settingsSection);
}

// The text the hidden kind edits and lists carry, and the kind read back from it: the Bossed series share
// theirs, which reads back as the series whose section and columns both use.
void TestErpStatements::softTypeTexts_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ErpKind>("readBack");
    QTest::newRow("maker") << ErpKind::Wexel << "0" << ErpKind::Wexel;
    QTest::newRow("bossed wd") << ErpKind::BossedWd << "1" << ErpKind::BossedWd;
    QTest::newRow("bossed other") << ErpKind::BossedOther << "1" << ErpKind::BossedWd;
    QTest::newRow("sihui") << ErpKind::SiHui << "2" << ErpKind::SiHui;
    QTest::newRow("online") << ErpKind::OnlineErp << "3" << ErpKind::OnlineErp;
}

void TestErpStatements::softTypeTexts()
{
    QFETCH(ErpKind, kind);
    QFETCH(QString, text);
    QFETCH(ErpKind, readBack);
    // A round trip: the kind gives its text and the text gives a kind back. The final check holds
    // for BossedOther too, because it reads back as BossedWd, which shares its settings section.
    QCOMPARE(erpSoftType(kind), text);
    QVERIFY(erpKindOfSoftType(text) == readBack);
    QCOMPARE(erpSettingsSection(readBack), erpSettingsSection(kind));
}

// Only the exact texts "0" to "3" name a kind. An empty text, padding, a leading zero, an unused
// number, a negative number or non-numeric text all name none.
void TestErpStatements::textsOfNoKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("padded") << " 1";
    QTest::newRow("leading zero") << "01";
    QTest::newRow("no such kind") << "4";
    QTest::newRow("negative") << "-1";
    QTest::newRow("product name") << "澄远软件";
}

void TestErpStatements::textsOfNoKind()
{
    QFETCH(QString, text);
    // The result tests as false for each of these texts, so callers can tell "no kind" apart from
    // a real kind.
    QVERIFY(!erpKindOfSoftType(text));
}

// What the field-mapping dialog offers for each database and what "恢复默认" picks, target by target in
// record order; the first default is the key column. The two Bossed series share one table.
void TestErpStatements::mappingColumns_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("defaults");
    // For Wexel, the offered columns and the defaults are the same 19 names. This list also fixes
    // the target order that the other default lists follow.
    const QStringList wexel{"PartNo",
                            "PartName",
                            "OENo",
                            "PartNum",
                            "PartUniversalNum",
                            "Brand",
                            "ModeName",
                            "PartUniversalMode",
                            "Area",
                            "PartSpec",
                            "Standard",
                            "Make",
                            "Unit",
                            "Amount",
                            "SalePrice1",
                            "SalePrice2",
                            "SalePrice3",
                            "SalePrice4",
                            "SalePrice5"};
    QTest::newRow("maker") << ErpKind::Wexel << wexel << wexel;
    // The offered Bossed columns are lower-case while the defaults use mixed case, such as
    // Peij_TH_Ty. The list comparison is case-sensitive, so both spellings are pinned down.
    const QStringList bossedColumns{"peij_no", "peij_mc", "peij_th", "peij_th_ty", "peij_cx", "peij_cx_ty", "peij_cd",
                                    "peij_pp", "peij_jk", "peij_dw", "peij_kc",    "jiag_x1", "jiag_x2",    "jiag_x3"};
    // There are 19 defaults, one per target. An empty entry marks a target Bossed has no column
    // for: OENo, PartSpec, Standard, SalePrice4 and SalePrice5.
    const QStringList bossedDefaults{
        "Peij_No", "Peij_Mc", "",        "Peij_Th", "Peij_TH_Ty", "Peij_PP", "Peij_Cx", "Peij_Cx_Ty", "Peij_Cd", "",
        "",        "Peij_Jk", "Peij_Dw", "Peij_Kc", "Jiag_x1",    "Jiag_x2", "Jiag_x3", "",           ""};
    QTest::newRow("bossed wd") << ErpKind::BossedWd << bossedColumns << bossedDefaults;
    QTest::newRow("bossed other") << ErpKind::BossedOther << bossedColumns << bossedDefaults;
    // SiHui offers 15 columns. Its defaults leave OENo, Standard and the last two prices empty,
    // and place Spec at the PartSpec target, which matches the SiHui search row filtering PartSpec
    // against Spec.
    QTest::newRow("sihui") << ErpKind::SiHui
                           << QStringList{"PartCode", "PartName",      "Spec",      "SpecialType", "CommonSpecialType",
                                          "CarType",  "CommonCarType", "Brand",     "Produce",     "Import",
                                          "Unit",     "Amount",        "OutPrice1", "OutPrice2",   "OutPrice3"}
                           << QStringList{"PartCode",
                                          "PartName",
                                          "",
                                          "SpecialType",
                                          "CommonSpecialType",
                                          "Brand",
                                          "CarType",
                                          "CommonCarType",
                                          "Produce",
                                          "Spec",
                                          "",
                                          "Import",
                                          "Unit",
                                          "Amount",
                                          "OutPrice1",
                                          "OutPrice2",
                                          "OutPrice3",
                                          "",
                                          ""};
}

void TestErpStatements::mappingColumns()
{
    QFETCH(ErpKind, kind);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, defaults);
    const ErpProfileData &profile = erpProfile(kind);
    QCOMPARE(profile.mappingColumns, columns);
    // defaultMappingColumns is copied into a QStringList through its begin and end iterators, so
    // it can be compared with the expected list.
    QCOMPARE(QStringList(profile.defaultMappingColumns.begin(), profile.defaultMappingColumns.end()), defaults);
    // erpDatabaseProfile returns the address of the same object that erpProfile refers to, so the
    // profiles are stable shared objects. For OnlineErp it returns null.
    QVERIFY(erpDatabaseProfile(kind) == &profile);
    QVERIFY(!erpDatabaseProfile(ErpKind::OnlineErp));
}

// The test main runs without a GUI application. The generated .moc file is included because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestErpStatements)
#include "test_erp_statements.moc"
