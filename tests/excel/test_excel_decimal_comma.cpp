// The Excel load for a dealer whose regional format writes a decimal comma: a number cell under a text
// title is stored as the text the dealer sees ("12,5"), under a number title as its number; a number typed
// as text is read in the dealer's format, so "12,5" is a number and "12.5" is none.

#include "XlsFixture.h"

#include "core/PartUpload.h"
#include "core/ProgramSettings.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ExcelSearchForm.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// The stored rows as "PartNo|PartName|PartNum|OENo|StockAmount|SalePrice1|SalePrice2", each column as
// "typeof quote".
QStringList storedRows()
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored"));
        db.setDatabaseName(QStringLiteral("Data.db"));
        db.open();
        QStringList columns;
        for (const char *name : {"PartNo", "PartName", "PartNum", "OENo", "StockAmount", "SalePrice1", "SalePrice2"})
            columns << QStringLiteral("typeof(%1) || ' ' || quote(%1)").arg(QLatin1String(name));
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT %1 FROM PartsInfo ORDER BY rowid").arg(columns.join(u',')));
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < 7; ++i)
                values << query.value(i).toString();
            rows << values.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stored"));
    return rows;
}
} // namespace

class TestExcelDecimalComma : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

  private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
        overrideProgramFolder(m_dir->path());
        QCOMPARE(userDecimalSeparator(), QLatin1Char(','));
    }
    void cleanup()
    {
        setFileDialogHook({});
        overrideProgramFolder(QString());
        QDir::setCurrent(QDir::tempPath());
    }

    void load_data()
    {
        QTest::addColumn<QStringList>("cells"); // PartNo, PartName, PartNum, OENo, 库存, 价格1, 价格2
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");

        QTest::newRow("numbers under text and number titles")
            << QStringList{"#12.5", "#0.1", "#-3.25", "#100000000000000000000", "#12.5", "#0.000001", "#7"} << ""
            << QStringList{"text '12,5'|text '0,1'|text '-3,25'|text '100000000000000000000'|real 12.5|real 1.0e-06|"
                           "integer 7"};
        QTest::newRow("whole numbers and zero under text titles")
            << QStringList{"#12", "#0", "#-0", "#1e+15", "#3", "#0", "#2.5"} << ""
            << QStringList{"text '12'|text '0'|text '0'|text '1000000000000000'|integer 3|integer 0|real 2.5"};
        QTest::newRow("numbers typed as text in the dealer's format")
            << QStringList{"P1", "a", "b", "c", "12,5", "-0,25", "3"} << ""
            << QStringList{"text 'P1'|text 'a'|text 'b'|text 'c'|real 12.5|real -0.25|integer 3"};
        QTest::newRow("a point is no decimal separator here")
            << QStringList{"P1", "a", "b", "c", "12.5", "#1", "#1"} << "'12.5' is not a valid floating point value"
            << QStringList{};
    }
    void load()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);

        const SheetLayout sheet{{"配件编码", "配件名称", "零件号", "OE号", "库存", "价格1", "价格2"}, cells};
        QVERIFY(writeXls(QStringLiteral("parts.xls"), {sheet}));
        MessageBoxRecorder boxes;
        setFileDialogHook([](const FileDialogCall &) { return QStringLiteral("parts.xls"); });
        ExcelSearchForm form(testSession());
        QTRY_VERIFY(!BusyWindow::isBusy(&form));
        form.findChild<QAction *>(QStringLiteral("actLoadExcel"))->trigger();
        QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the sheet is loaded
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(storedRows(), stored);
        QCOMPARE(form.findChild<PartsGrid *>(QStringLiteral("partsView"))->rowCount(), stored.size());
    }
};

int main(int argc, char *argv[])
{
    // The regional format of the whole program: ctest sets it before the process starts; this is for a run
    // by hand.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QApplication app(argc, argv);
    TestExcelDecimalComma test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_excel_decimal_comma.moc"
