#pragma once

#include "core/ErpProfiles.h"
#include "platform/base/Exception.h"
#include "platform/base/Outcome.h"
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
enum class ErpProduct { Wexel, Bossed, SiHui };

// A step on a fixture that the test needs to go on: a stop raises Exception with its text, which fails the
// test that meets it (or reaches the test's own handler where it looks for one).
inline void require(const Outcome &outcome)
{
    if (!outcome.goesOn())
        throw Exception(outcome.text());
}
// The value of such a step.
template <typename T> T valueOf(Result<T> result)
{
    require(result.outcome());
    return std::move(result).value();
}

ErpProduct erpProductOf(ErpKind kind);

struct ErpFixtureOptions {
    bool withSyncState = false; // the parts table already carries QelSyncState (with its named default)
    bool withCompanies = true;  // the company table holds the two companies
    bool withSampleRows = true; // parts, warehouses, stock and prices as above
};

class ErpFixture
{
  public:
    ErpFixture(ErpProduct product, const QString &folder, const ErpFixtureOptions &options = {},
               const QString &databaseName = QStringLiteral("ErpData"));
    ~ErpFixture();
    ErpFixture(const ErpFixture &) = delete;
    ErpFixture &operator=(const ErpFixture &) = delete;

    ErpProduct product() const { return m_product; }
    QString folder() const { return m_folder; }
    QString databaseName() const { return m_databaseName; }
    QString filePath() const;

    // The settings the connection dialog would build for this database (SQL Server authentication).
    DbConnectionSettings connectionSettings(const QString &user = QStringLiteral("sa"),
                                            const QString &password = QStringLiteral("secret")) const;
    // From now on only this user and password are let in.
    void requireLogin(const QString &user, const QString &password);

    // Direct SQLite access for arranging and checking data, with positional values; a failing statement
    // raises Exception with SQLite's message.
    void exec(const QString &sql, const QVariantList &values = {}) const;
    QList<QVariantList> queryRows(const QString &sql, const QVariantList &values = {}) const;
    QVariant value(const QString &sql, const QVariantList &values = {}) const;

    bool hasColumn(const QString &table, const QString &column) const;
    // Name of the default constraint the schema statement recorded for the column; empty when none.
    QString defaultConstraint(const QString &table, const QString &column) const;

    // Adds count parts "G00001"... after the sample parts, all in the given publication state (ignored while
    // the parts table has no state column); no stock or price rows.
    void addParts(int count, int syncState = 0) const;
    // Sets the publication state of one part (by the product's key column).
    void setSyncState(const QString &partNo, int syncState) const;
    int syncState(const QString &partNo) const;

  private:
    void createTables(const ErpFixtureOptions &options) const;
    void insertSampleRows(const ErpFixtureOptions &options) const;
    const ErpProfileData &profile() const;
    QString partsTable() const;
    QString keyColumn() const;

    ErpProduct m_product;
    QString m_folder;
    QString m_databaseName;
    QString m_connectionName;
    QSqlDatabase m_database;
};
