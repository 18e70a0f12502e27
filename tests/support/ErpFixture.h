#pragma once

#include "core/ErpProfiles.h"
#include "platform/db/DbConnection.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

// SQLite fixture databases with the tables and columns of the three ERP products, for the ERP stand-in
// driver (tests/support/ErpStandIn.h). Created in a folder the test owns (a QTemporaryDir).
//
// Sample rows (WithSampleRows), the same shape in every product:
//   parts P001 "刹车片", P002 "机油滤芯", P003 "火花塞" (row ids 1 to 3; state 0 when the column exists);
//   companies C1 "总公司" and C2 "分公司" (WithCompanies); warehouses W1 "主仓" and W2 "二仓" of C1, W3 "分仓"
//   of C2; stock P001: W1 5, W2 3; P002: W1 10; prices of C1: P001 100/90/80, P002 50/45/40; of C2: P001
//   110/100/90. The product's own codes: maker's ERP C01/C02 and S01..S03; Bossed 01/02 and K1..K3 (company
//   C2's price row of P001 is a second Kucshp_Zk row); SiHui G1/G2, ST1..ST3 and inner codes I001..I003
//   (plus a "包装单位" price row of P001 that the queries must skip).
enum class TErpProduct { Wexel, Bossed, SiHui };

TErpProduct ErpProductOf(ErpProfileKind kind);

struct TErpFixtureOptions {
    bool WithSyncState = false; // the parts table already carries QelSyncState (with its named default)
    bool WithCompanies = true;  // the company table holds the two companies
    bool WithSampleRows = true; // parts, warehouses, stock and prices as above
};

class TErpFixture
{
  public:
    TErpFixture(TErpProduct product, const QString &folder, const TErpFixtureOptions &options = {},
                const QString &databaseName = QStringLiteral("ErpData"));
    ~TErpFixture();
    TErpFixture(const TErpFixture &) = delete;
    TErpFixture &operator=(const TErpFixture &) = delete;

    TErpProduct Product() const { return m_product; }
    QString Folder() const { return m_folder; }
    QString DatabaseName() const { return m_databaseName; }
    QString FilePath() const;

    // The settings the connection dialog would build for this database (SQL Server authentication).
    DbConnectionSettings ConnectionSettings(const QString &user = QStringLiteral("sa"),
                                            const QString &password = QStringLiteral("secret")) const;
    // From now on only this user and password are let in.
    void RequireLogin(const QString &user, const QString &password);

    // Direct SQLite access for arranging and checking data, with positional values; a failing statement
    // raises Exception with SQLite's message.
    void Exec(const QString &sql, const QVariantList &values = {}) const;
    QList<QVariantList> Rows(const QString &sql, const QVariantList &values = {}) const;
    QVariant Value(const QString &sql, const QVariantList &values = {}) const;

    bool HasColumn(const QString &table, const QString &column) const;
    // Name of the default constraint the schema statement recorded for the column; empty when none.
    QString DefaultConstraint(const QString &table, const QString &column) const;

    // Adds count parts "G00001"... after the sample parts, all in the given publication state (ignored while
    // the parts table has no state column); no stock or price rows.
    void AddParts(int count, int syncState = 0) const;
    // Sets the publication state of one part (by the product's key column).
    void SetSyncState(const QString &partNo, int syncState) const;
    int SyncState(const QString &partNo) const;

  private:
    void CreateTables(const TErpFixtureOptions &options) const;
    void InsertSampleRows(const TErpFixtureOptions &options) const;
    const ErpProfileData &Profile() const;
    QString PartsTable() const;
    QString KeyColumn() const;

    TErpProduct m_product;
    QString m_folder;
    QString m_databaseName;
    QString m_connectionName;
    QSqlDatabase m_database;
};
