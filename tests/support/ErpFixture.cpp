/*
 * Builds one SQLite file per fixture with the tables of one of three ERP products, so ERP code can
 * be tested without a real server. The constructor opens a uniquely named connection, creates the
 * product's tables from the statement lists below, and then, if asked, inserts sample rows; the
 * destructor closes and removes that connection. Every statement goes through queryRows, which
 * prepares the SQL, binds positional values and throws Exception on failure; exec and value are
 * thin wrappers over it. Parts-table and key-column names come from the product's ERP profile
 * through profile().
 */
#include "tests/support/ErpFixture.h"

#include "platform/base/Exception.h"

#include <QAtomicInteger>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

QString newConnectionName()
{
    // The counter is shared by the process and atomic, so fixtures built on any thread get
    // distinct names; the first is "ErpFixture#1". Names must differ because addDatabase with a
    // name already in use replaces that connection.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("ErpFixture#%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// In each product's list the first statement is the parts table. Its "%1", just before the closing
// parenthesis, is where createTables puts the sync-state column or nothing.
const char *const WexelTables[] = {
    "CREATE TABLE PartsInfo (Rid INTEGER PRIMARY KEY, PartNo VARCHAR(100), PartName VARCHAR(200), OENo "
    "VARCHAR(1000), PartNum VARCHAR(100), PartUniversalNum VARCHAR(600), Brand VARCHAR(200), ModeName VARCHAR(400), "
    "PartUniversalMode VARCHAR(600), Area VARCHAR(50), PartSpec VARCHAR(100), Standard VARCHAR(20), Make VARCHAR(4), "
    "Unit VARCHAR(10)%1)",
    "CREATE TABLE PartsStock (PartNo VARCHAR(100), StockNo VARCHAR(50), Amount NUMERIC(24,6))",
    "CREATE TABLE PartsStockTotal (PartNo VARCHAR(100), Amount NUMERIC(24,6))",
    "CREATE TABLE PartsInfoExpandPrice (PartNo VARCHAR(100), CompNo VARCHAR(50), SalePrice1 NUMERIC(24,6), "
    "SalePrice2 NUMERIC(24,6), SalePrice3 NUMERIC(24,6), SalePrice4 NUMERIC(24,6), SalePrice5 NUMERIC(24,6))",
    "CREATE TABLE Company (CompNo VARCHAR(50), CompName VARCHAR(200))",
    "CREATE TABLE StockInfo (rid INTEGER, StockNo VARCHAR(50), StockName VARCHAR(100), CompNo VARCHAR(50))",
};

const char *const BossedTables[] = {
    "CREATE TABLE Kucshp_Info (Reco_No1 INTEGER PRIMARY KEY, Peij_No VARCHAR(100), Peij_Mc VARCHAR(200), Peij_Th "
    "VARCHAR(100), Peij_Th_Ty VARCHAR(600), Peij_Cx VARCHAR(400), Peij_Cx_Ty VARCHAR(600), Peij_Cd VARCHAR(50), "
    "Peij_PP VARCHAR(200), Peij_Jk VARCHAR(4), Peij_Dw VARCHAR(10)%1)",
    "CREATE TABLE Kucshp_Fl (Peij_No VARCHAR(100), Cangk_Dm VARCHAR(50), Peij_Kc NUMERIC(24,6))",
    "CREATE TABLE Kucshp_Zk (Peij_No VARCHAR(100), GongSiNo VARCHAR(50), Peij_Kc NUMERIC(24,6), Jiag_x1 "
    "NUMERIC(24,6), Jiag_x2 NUMERIC(24,6), Jiag_x3 NUMERIC(24,6))",
    "CREATE TABLE Sm_GongSi (GongSiNo VARCHAR(50), GongSiMc VARCHAR(200))",
    "CREATE TABLE sm_cangk (Cangk_dm VARCHAR(50), Cangk_mc VARCHAR(100), cangk_CanUsedInGongSi VARCHAR(50))",
};

const char *const SiHuiTables[] = {
    "CREATE TABLE tbInfoPart (ID INTEGER PRIMARY KEY, InnerCode VARCHAR(50), PartCode VARCHAR(100), PartName "
    "VARCHAR(200), SpecialType VARCHAR(100), CommonSpecialType VARCHAR(600), Brand VARCHAR(200), CarType "
    "VARCHAR(400), CommonCarType VARCHAR(600), Produce VARCHAR(50), Spec VARCHAR(100), Import VARCHAR(4), Unit "
    "VARCHAR(10)%1)",
    "CREATE TABLE tbStorageSub (PartInnerCode VARCHAR(50), StorageInnerCode VARCHAR(50), Amount NUMERIC(24,6))",
    "CREATE TABLE tbInfoPartUnitsPrice (PartInnerCode VARCHAR(50), Unit VARCHAR(10), CompanyInnerCode VARCHAR(50), "
    "OutPrice1 NUMERIC(24,6), OutPrice2 NUMERIC(24,6), OutPrice3 NUMERIC(24,6))",
    "CREATE TABLE tbInfoCompany (InnerCode VARCHAR(50), CompanyName VARCHAR(200))",
    "CREATE TABLE tbInfoStorage (ID INTEGER, InnerCode VARCHAR(50), StorageName VARCHAR(100), CompanyInnerCode "
    "VARCHAR(50))",
};

struct SamplePart {
    const char *no;
    const char *name;
    const char *num;
    const char *brand;
};
const SamplePart SampleParts[] = {
    {"P001", "刹车片", "N-001", "博世"}, {"P002", "机油滤芯", "N-002", "曼牌"}, {"P003", "火花塞", "N-003", "NGK"}};

// The literals in this file are UTF-8 bytes; decoding them with fromUtf8 keeps the Chinese texts
// intact.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

ErpProduct erpProductOf(ErpKind kind)
{
    // Both Bossed kinds map to one fixture product, since they share one set of tables here.
    switch (kind) {
    case ErpKind::Wexel: return ErpProduct::Wexel;
    case ErpKind::BossedWd:
    case ErpKind::BossedOther: return ErpProduct::Bossed;
    case ErpKind::SiHui: return ErpProduct::SiHui;
    }
    // Reached only for a value outside the enumerators.
    return ErpProduct::Wexel;
}

ErpFixture::ErpFixture(ErpProduct product, const QString &folder, const ErpFixtureOptions &options,
                       const QString &databaseName)
    : m_product(product), m_folder(folder), m_databaseName(databaseName), m_connectionName(newConnectionName())
{
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // The file lies at folder/databaseName, the same two pieces connectionSettings hands out as
    // server and database.
    m_database.setDatabaseName(filePath());
    if (!m_database.open())
        throw Exception(m_database.lastError().text());
    // The tables must exist before the sample rows go in.
    createTables(options);
    if (options.withSampleRows)
        insertSampleRows(options);
}

ErpFixture::~ErpFixture()
{
    // The member handle is dropped before removeDatabase, because Qt warns about a connection that
    // is still referenced when it is removed.
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString ErpFixture::filePath() const
{
    return QDir(m_folder).filePath(m_databaseName);
}

// The fixture's table names follow the profiles, so fixture and statements cannot drift apart.
const ErpProfileData &ErpFixture::profile() const
{
    switch (m_product) {
    case ErpProduct::Wexel: return erpProfile(ErpKind::Wexel);
    // Bossed uses the BossedWd profile, matching erpProductOf, which maps both Bossed kinds here.
    case ErpProduct::Bossed: return erpProfile(ErpKind::BossedWd);
    case ErpProduct::SiHui: return erpProfile(ErpKind::SiHui);
    }
    return erpProfile(ErpKind::Wexel);
}

QString ErpFixture::partsTable() const
{
    return profile().partsTable;
}

QString ErpFixture::keyColumn() const
{
    // The profile names the key column together with its table; section 1 keeps what follows the
    // first dot, so "T.PartNo" becomes "PartNo". A name without a dot gives an empty string.
    return profile().keyColumn.section(QLatin1Char('.'), 1);
}

DbConnectionSettings ErpFixture::connectionSettings(const QString &user, const QString &password) const
{
    return {.driver = DbDriver::SqlServer,
            .server = m_folder,
            .database = m_databaseName,
            .userName = user,
            .password = password};
}

void ErpFixture::requireLogin(const QString &user, const QString &password)
{
    // IF NOT EXISTS lets a second call succeed; each call adds another user and password pair to
    // the table.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS StandInLogins (UserName TEXT, Password TEXT)"));
    exec(QStringLiteral("insert into StandInLogins values (?, ?)"), {user, password});
}

void ErpFixture::exec(const QString &sql, const QVariantList &values) const
{
    queryRows(sql, values);
}

QList<QVariantList> ErpFixture::queryRows(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(m_database);
    // The failing SQL is appended to SQLite's message so the failing statement can be found.
    if (!query.prepare(sql))
        throw Exception(query.lastError().text() + QStringLiteral(" in: ") + sql);
    // Values bind in order to the '?' placeholders.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw Exception(query.lastError().text() + QStringLiteral(" in: ") + sql);
    QList<QVariantList> rows;
    // Each row is copied column by column. A statement that returns no rows, such as an insert,
    // gives an empty list.
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

QVariant ErpFixture::value(const QString &sql, const QVariantList &values) const
{
    const QList<QVariantList> rows = queryRows(sql, values);
    // Gives the first column of the first row, or an invalid QVariant when there is none; callers'
    // toInt then gives 0 and toString an empty string.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

bool ErpFixture::hasColumn(const QString &table, const QString &column) const
{
    for (const QVariantList &row : queryRows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        if (row.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ErpFixture::defaultConstraint(const QString &table, const QString &column) const
{
    // This table exists only when the fixture was built with withSyncState; without this check the
    // select below would throw.
    if (!m_database.tables().contains(QStringLiteral("StandInDefaultConstraints")))
        return {};
    return value(QStringLiteral("select ConstraintName from StandInDefaultConstraints where TableName = ? and "
                                "ColumnName = ?"),
                 {table, column})
        .toString();
}

void ErpFixture::createTables(const ErpFixtureOptions &options) const
{
    // NOT NULL DEFAULT 0 gives every row inserted without a state the state 0.
    const QString stateColumn =
        options.withSyncState ? QStringLiteral(", QelSyncState INTEGER NOT NULL DEFAULT 0") : QString();
    auto create = [&](const auto &statements) {
        for (const char *statement : statements)
            exec(QString::fromUtf8(statement).replace(QLatin1String("%1"), stateColumn));
    };
    switch (m_product) {
    case ErpProduct::Wexel: create(WexelTables); break;
    case ErpProduct::Bossed: create(BossedTables); break;
    case ErpProduct::SiHui: create(SiHuiTables); break;
    }
    // One constraint is recorded under the name DF_<parts table>_QelSyncState; a parts table T
    // gives DF_T_QelSyncState, which defaultConstraint then returns.
    if (options.withSyncState) {
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS StandInDefaultConstraints (ConstraintName TEXT PRIMARY KEY, "
                            "TableName TEXT, ColumnName TEXT, DefaultValue TEXT)"));
        exec(QStringLiteral("insert into StandInDefaultConstraints values (?, ?, 'QelSyncState', '0')"),
             {QString(QStringLiteral("DF_") + partsTable() + QStringLiteral("_QelSyncState")), partsTable()});
    }
}

void ErpFixture::insertSampleRows(const ErpFixtureOptions &options) const
{
    const QString main = utf8("主仓"), second = utf8("二仓"), branch = utf8("分仓");
    const QString head = utf8("总公司"), other = utf8("分公司");
    // Sample parts get ids 1, 2 and 3 in the order of SampleParts.
    int id = 0;
    switch (m_product) {
    case ErpProduct::Wexel:
        for (const SamplePart &p : SampleParts)
            exec(QStringLiteral("insert into PartsInfo (Rid, PartNo, PartName, OENo, PartNum, PartUniversalNum, Brand, "
                                "ModeName, PartUniversalMode, Area, PartSpec, Standard, Make, Unit) values (?, ?, ?, "
                                "?, ?, '', ?, '', '', '', '', '', '', ?)"),
                 {++id, utf8(p.no), utf8(p.name), QString(utf8("OE-") + utf8(p.no)), utf8(p.num), utf8(p.brand),
                  utf8("个")});
        // Only the company rows depend on withCompanies; warehouses, stock and prices are inserted
        // in every case and still name both companies.
        if (options.withCompanies)
            exec(QStringLiteral("insert into Company values ('C01', ?), ('C02', ?)"), {head, other});
        exec(QStringLiteral("insert into StockInfo values (1, 'S01', ?, 'C01'), (2, 'S02', ?, 'C01'), "
                            "(3, 'S03', ?, 'C02')"),
             {main, second, branch});
        exec(QStringLiteral(
            "insert into PartsStock values ('P001', 'S01', 5), ('P001', 'S02', 3), ('P002', 'S01', 10)"));
        // The total of P001 is 8, the sum of its 5 in S01 and 3 in S02.
        exec(QStringLiteral("insert into PartsStockTotal values ('P001', 8), ('P002', 10)"));
        exec(QStringLiteral("insert into PartsInfoExpandPrice values ('P001', 'C01', 100, 90, 80, 70, 60), "
                            "('P002', 'C01', 50, 45, 40, 35, 30), ('P001', 'C02', 110, 100, 90, 80, 70)"));
        break;
    case ErpProduct::Bossed:
        for (const SamplePart &p : SampleParts)
            exec(
                QStringLiteral("insert into Kucshp_Info (Reco_No1, Peij_No, Peij_Mc, Peij_Th, Peij_Th_Ty, Peij_Cx, "
                               "Peij_Cx_Ty, Peij_Cd, Peij_PP, Peij_Jk, Peij_Dw) values (?, ?, ?, ?, '', '', '', '', ?, "
                               "'', ?)"),
                {++id, utf8(p.no), utf8(p.name), utf8(p.num), utf8(p.brand), utf8("个")});
        if (options.withCompanies)
            exec(QStringLiteral("insert into Sm_GongSi values ('01', ?), ('02', ?)"), {head, other});
        exec(QStringLiteral("insert into sm_cangk values ('K1', ?, '01'), ('K2', ?, '01'), ('K3', ?, '02')"),
             {main, second, branch});
        exec(QStringLiteral("insert into Kucshp_Fl values ('P001', 'K1', 5), ('P001', 'K2', 3), ('P002', 'K1', 10)"));
        // This product keeps stock and prices per company in one table; company 02's row for P001
        // has stock 0 and only carries prices.
        exec(QStringLiteral("insert into Kucshp_Zk values ('P001', '01', 8, 100, 90, 80), ('P002', '01', 10, 50, 45, "
                            "40), ('P001', '02', 0, 110, 100, 90)"));
        break;
    case ErpProduct::SiHui:
        for (const SamplePart &p : SampleParts) {
            // The id is counted up before use, so the first part gets id 1 and inner code "I001".
            // Stock and price rows below refer to parts by these inner codes, not by part numbers.
            ++id;
            exec(QStringLiteral("insert into tbInfoPart (ID, InnerCode, PartCode, PartName, SpecialType, "
                                "CommonSpecialType, Brand, CarType, CommonCarType, Produce, Spec, Import, Unit) values "
                                "(?, ?, ?, ?, ?, '', ?, '', '', '', NULL, '', ?)"),
                 {id, QStringLiteral("I%1").arg(id, 3, 10, QLatin1Char('0')), utf8(p.no), utf8(p.name), utf8(p.num),
                  utf8(p.brand), utf8("个")});
        }
        if (options.withCompanies)
            exec(QStringLiteral("insert into tbInfoCompany values ('G1', ?), ('G2', ?)"), {head, other});
        exec(QStringLiteral("insert into tbInfoStorage values (1, 'ST1', ?, 'G1'), (2, 'ST2', ?, 'G1'), "
                            "(3, 'ST3', ?, 'G2')"),
             {main, second, branch});
        exec(QStringLiteral("insert into tbStorageSub values ('I001', 'ST1', 5), ('I001', 'ST2', 3), "
                            "('I002', 'ST1', 10)"));
        // The fourth price row is P001 for G1 again, under the unit "包装单位" and at 999.
        exec(QStringLiteral("insert into tbInfoPartUnitsPrice values ('I001', ?, 'G1', 100, 90, 80), ('I002', ?, 'G1', "
                            "50, 45, 40), ('I001', ?, 'G2', 110, 100, 90), ('I001', ?, 'G1', 999, 999, 999)"),
             {utf8("基本单位"), utf8("基本单位"), utf8("基本单位"), utf8("包装单位")});
        break;
    }
}

void ErpFixture::addParts(int count, int syncState) const
{
    // Checked at run time, so addParts also works on a parts table without the state column;
    // syncState is then ignored.
    const bool withState = hasColumn(partsTable(), QStringLiteral("QelSyncState"));
    // The ids continue after the last row: with the three sample parts the first new id is 4, and
    // on an empty table ifnull makes it 1.
    const int first = value(QStringLiteral("select ifnull(max(rowid), 0) from %1").arg(partsTable())).toInt() + 1;
    // One transaction for all inserts, committed after the loop, so a large count does not pay for
    // a commit per row.
    m_database.driver()->beginTransaction();
    for (int i = 0; i < count; ++i) {
        // Part numbers come from i alone: i = 0 gives "G00001", and each call starts again at
        // G00001 while the ids keep counting from first.
        const QString no = QStringLiteral("G%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        QString columns = keyColumn();
        QVariantList values{no};
        // SiHui parts also need an inner code; the "IG" prefix keeps these apart from the sample
        // codes I001 to I003.
        if (m_product == ErpProduct::SiHui) {
            columns += QStringLiteral(", InnerCode");
            values << QStringLiteral("IG%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        }
        if (withState) {
            columns += QStringLiteral(", QelSyncState");
            values << syncState;
        }
        // The id column is chosen here per product, not taken from the profile.
        const QString id = m_product == ErpProduct::Wexel    ? QStringLiteral("Rid")
                           : m_product == ErpProduct::Bossed ? QStringLiteral("Reco_No1")
                                                             : QStringLiteral("ID");
        // The id goes first to match the column order id, key, [InnerCode], [QelSyncState]. With a
        // state column, Wexel gives "insert into T (Rid, key, QelSyncState) values (?,?,?)".
        values.prepend(first + i);
        exec(
            QStringLiteral("insert into %1 (%2, %3) values (%4)")
                .arg(partsTable(), id, columns, QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            values);
    }
    m_database.driver()->commitTransaction();
}

void ErpFixture::setSyncState(const QString &partNo, int syncState) const
{
    // Every row whose key equals partNo is updated. A table without QelSyncState makes the
    // statement fail and throw.
    exec(QStringLiteral("update %1 set QelSyncState = ? where %2 = ?").arg(partsTable(), keyColumn()),
         {syncState, partNo});
}

int ErpFixture::syncState(const QString &partNo) const
{
    // An unknown part gives an invalid value and so the state 0.
    return value(QStringLiteral("select QelSyncState from %1 where %2 = ?").arg(partsTable(), keyColumn()), {partNo})
        .toInt();
}
