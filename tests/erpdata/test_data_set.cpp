// The in-memory data set as the work database uses it: fields of fixed types and widths, appended rows
// inserted as they are posted, edits of browsed rows kept in memory.

#include "platform/base/Abort.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbConnection.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestDataSet : public QObject
{
    Q_OBJECT

    std::optional<QTemporaryDir> m_dir;

  private slots:
    void init() { QVERIFY(m_dir.emplace().isValid()); }
    void QueryRecords();
};

void TestDataSet::QueryRecords()
{
    // The work-database use: persistent fields, an empty selection, appended rows inserted at once; the
    // two state fields never written, text cut to the field width.
    const QString file = m_dir->filePath(QStringLiteral("Data.db"));
    DbConnection connection;
    connection.Settings = {.Driver = DbDriver::Sqlite, .Database = file};
    connection.Open();
    DataSet query(nullptr, &connection);
    query.ExecSQL(QStringLiteral("CREATE TABLE [PartsInfo]([PartNo] VARCHAR(100), [Make] VARCHAR(4), "
                                 "[StockAmount] NUMERIC(24, 6), [QelSyncState] Integer)"));
    query.DefineField(QStringLiteral("PartNo"), FieldType::Text, 100).Required = true;
    query.DefineField(QStringLiteral("Make"), FieldType::Text, 4);
    query.DefineField(QStringLiteral("StockAmount"), FieldType::Decimal);
    query.DefineField(QStringLiteral("QelSyncState"), FieldType::Integer).InUpdate = false;
    query.UpdateTableName = QStringLiteral("PartsInfo");
    query.Open(QStringLiteral("SELECT PartNo, Make, StockAmount, QelSyncState FROM PartsInfo where 1=0"));
    QVERIFY(query.Active() && query.IsEmpty() && query.Eof());

    query.Append();
    QVERIFY_THROWS_EXCEPTION(Exception, query.Post()); // PartNo is required
    query.FieldByName(QStringLiteral("partno")).SetAsString(QStringLiteral("A1"));
    query.FieldByName(QStringLiteral("Make")).SetAsString(QStringLiteral("原厂正品件"));
    // A decimal field keeps six decimals, as the column does.
    query.FieldByName(QStringLiteral("StockAmount")).SetAsFloat(16 * 1.15);
    QCOMPARE(query.FieldByName(QStringLiteral("StockAmount")).AsString(), QStringLiteral("18.4"));
    query.FieldByName(QStringLiteral("StockAmount")).SetAsFloat(0.1234567);
    QCOMPARE(query.FieldByName(QStringLiteral("StockAmount")).AsString(), QStringLiteral("0.123457"));
    query.FieldByName(QStringLiteral("StockAmount")).SetAsFloat(12.0);
    query.FieldByName(QStringLiteral("QelSyncState")).SetAsInteger(2);
    query.Post();
    QCOMPARE(query.FieldByName(QStringLiteral("Make")).AsString(), QStringLiteral("原厂正品"));
    QCOMPARE(query.FieldByName(QStringLiteral("StockAmount")).AsString(), QStringLiteral("12"));

    DataSet check(nullptr, &connection);
    check.Open(QStringLiteral("select PartNo, Make, StockAmount, QelSyncState from PartsInfo"));
    QCOMPARE(check.RecordCount(), 1);
    QCOMPARE(check.FieldByName(QStringLiteral("Make")).AsString(), QStringLiteral("原厂正品"));
    QVERIFY(check.FieldByName(QStringLiteral("QelSyncState")).IsNull());
    QVERIFY_THROWS_EXCEPTION(Exception, check.FieldByName(QStringLiteral("Missing")));

    // Editing a browsed record changes only memory; closing the connection closes its data sets.
    check.Edit();
    check.FieldByName(QStringLiteral("QelSyncState")).SetAsInteger(1);
    check.Post();
    QCOMPARE(check.FieldByName(QStringLiteral("QelSyncState")).AsInteger(), 1);
    connection.Close();
    QVERIFY(!query.Active() && !check.Active());
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "test_data_set.moc"
