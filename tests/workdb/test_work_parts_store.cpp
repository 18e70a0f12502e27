// What Data.db holds after part rows are appended: every column's storage class and bytes for rows of long,
// Chinese, empty and missing texts, numbers given as text, decimals and row numbers.

#include "core/PartRow.h"
#include "core/ProgramSettings.h"
#include "core/WorkDatabase.h"
#include "platform/base/Abort.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbConnection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TFieldValues = QList<QPair<QString, QVariant>>;

namespace
{
// Appends the rows to the work database of the program folder the way the Excel form does.
void AppendRows(const QList<TFieldValues> &rows)
{
    DbConnection connection;
    DataSet temp(nullptr, &connection);
    DataSet parts(nullptr, &connection);
    for (const PartRowField &field : PartRowFields()) {
        const FieldType type = field.Type == PartRowType::Int64     ? FieldType::LargeInteger
                               : field.Type == PartRowType::Int32   ? FieldType::Integer
                               : field.Type == PartRowType::Decimal ? FieldType::Decimal
                                                                    : FieldType::Text;
        DataField &defined = parts.DefineField(field.Name, type, field.Width);
        defined.Required = field.Name == QLatin1String("PartNo");
        defined.InUpdate = !field.Name.startsWith(QLatin1String("QelSyncState"));
    }
    ConnectWorkDB(connection, false);
    CheckPartsInfoTable(connection, temp, WorkDBCreateTextExcel());
    OpenPartsInfoSelection(parts);
    for (const TFieldValues &row : rows) {
        parts.Append();
        for (const auto &[name, value] : row)
            parts.FieldByName(name).SetValue(value);
        parts.Post();
    }
}

// Each stored row as SQLite sees it: "column: storage class literal" for every column that is not NULL.
QList<QStringList> StoredRows(const QString &path)
{
    QList<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored"));
        db.setDatabaseName(path);
        db.open();
        QStringList columns;
        for (const PartRowField &field : PartRowFields())
            columns << QStringLiteral("typeof(%1) || ' ' || quote(%1)").arg(field.Name);
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT %1 FROM PartsInfo ORDER BY rowid").arg(columns.join(u',')));
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < PartRowFields().size(); ++i) {
                const QString stored = query.value(i).toString();
                if (stored != QLatin1String("null NULL"))
                    row << PartRowFields().at(i).Name + QStringLiteral(": ") + stored;
            }
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stored"));
    return rows;
}
} // namespace

class TTestWorkPartsStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString DataFile() const { return m_dir->filePath(QStringLiteral("Data.db")); }

  private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        OverrideProgramFolder(m_dir->path());
    }

    void cleanup()
    {
        OverrideProgramFolder(QString());
        m_dir.reset();
    }

    void storedValues_data()
    {
        QTest::addColumn<TFieldValues>("row");
        QTest::addColumn<QStringList>("stored");

        const QString longCode = QString(101, u'P');
        QTest::newRow("texts cut to their width")
            << TFieldValues{{"PartNo", longCode}, {"Make", "原厂正品配件"}, {"Unit", QString(11, u'个')}}
            << QStringList{"PartNo: text '" + longCode.left(100) + "'", "Make: text '原厂正品'",
                           "Unit: text '" + QString(10, u'个') + "'"};
        QTest::newRow("Chinese text kept whole")
            << TFieldValues{{"PartNo", "刹车片-1"}, {"PartName", "刹车片 前轮 04465-33471/1"}, {"Make", "原厂"}}
            << QStringList{"PartNo: text '刹车片-1'", "PartName: text '刹车片 前轮 04465-33471/1'",
                           "Make: text '原厂'"};
        QTest::newRow("numbers given as text")
            << TFieldValues{{"RowNo", "12"},      {"PartNo", "A1"},      {"StockAmount", "12.5"},
                            {"SalePrice1", "16"}, {"SalePrice2", "0.1"}, {"SalePrice3", "-3.25"}}
            << QStringList{"RowNo: integer 12",      "PartNo: text 'A1'",    "StockAmount: real 12.5",
                           "SalePrice1: integer 16", "SalePrice2: real 0.1", "SalePrice3: real -3.25"};
        QTest::newRow("decimals to six places")
            << TFieldValues{{"PartNo", "A2"},          {"StockAmount", 16 * 1.15},  {"SalePrice1", 1.0000004},
                            {"SalePrice2", 2.0000006}, {"SalePrice3", 1e13 + 0.25}, {"SalePrice4", 7}}
            << QStringList{"PartNo: text 'A2'",
                           "StockAmount: real 18.4",
                           "SalePrice1: integer 1",
                           "SalePrice2: real 2.000001",
                           "SalePrice3: real 1.00000000000002499996e+13",
                           "SalePrice4: integer 7"};
        QTest::newRow("numbers in text fields")
            << TFieldValues{{"PartNo", 42}, {"PartNum", 12.5}, {"Standard", 1e20}, {"Area", qint64(1) << 40}}
            << QStringList{"PartNo: text '42'", "PartNum: text '12.5'", "Area: text '1099511627776'",
                           "Standard: text '1e+20'"};
        QTest::newRow("empty and missing values")
            << TFieldValues{{"PartNo", ""},
                            {"PartName", ""},
                            {"PartNum", QString()},
                            {"Brand", QVariant()},
                            {"StockAmount", QVariant()},
                            {"SalePrice1", ""},
                            {"SalePrice2", 0.0}}
            << QStringList{"PartNo: text ''", "PartName: text ''", "SalePrice1: integer 0", "SalePrice2: integer 0"};
        QTest::newRow("row numbers") << TFieldValues{{"RowNo", qint64(1) << 40}, {"PartNo", "A3"}}
                                     << QStringList{"RowNo: integer 1099511627776", "PartNo: text 'A3'"};
        QTest::newRow("row number as a count") << TFieldValues{{"RowNo", 20000}, {"PartNo", "A4"}}
                                               << QStringList{"RowNo: integer 20000", "PartNo: text 'A4'"};
        QTest::newRow("sync state never stored")
            << TFieldValues{{"PartNo", "A5"}, {"QelSyncState", 2}, {"QelSyncStateDesc", "已上架"}}
            << QStringList{"PartNo: text 'A5'"};
    }

    void storedValues()
    {
        QFETCH(TFieldValues, row);
        QFETCH(QStringList, stored);
        // Twice: the second row goes through the insert prepared for the first.
        AppendRows({row, row});
        QCOMPARE(StoredRows(DataFile()), (QList<QStringList>{stored, stored}));
    }
};

QTEST_GUILESS_MAIN(TTestWorkPartsStore)
#include "test_work_parts_store.moc"
