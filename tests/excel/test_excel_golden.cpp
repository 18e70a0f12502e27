// What Data.db holds after the Excel form's own load ("加载Excel文件") of the template, of every workbook in
// data/ and of a few written sheets with cells of every kind under every kind of title: the storage class
// and the literal of every column of every stored row, beside the messages the load showed and the rows the
// grid got. Compared with golden/workdb-dump.txt; VANTREL_WRITE_GOLDEN=1 writes that file anew from this build.

#include "XlsFixture.h"

#include "core/PartRow.h"
#include "core/ProgramSettings.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ExcelSearchForm.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QString GoldenFile = QStringLiteral(VANTREL_GOLDEN_DIR "/workdb-dump.txt");

const QStringList Titles{"配件编码", "配件名称", "零件号", "通用件号", "OE号",     "配件车型", "通用车型",
                         "配件品牌", "配件产地", "品质",   "配件规格", "配件标准", "销售单位", "库存",
                         "价格1",    "价格2",    "价格3",  "价格4",    "价格5"};

// Sheets written for the dump: numbers, dates, booleans, errors and formulas under text titles and under
// number titles, empty cells and rows, texts that read as numbers; the last stops at a date under "库存".
QList<QPair<QString, SheetLayout>> writtenSheets()
{
    const QStringList numbers{"#12",       "#12.5",  "#-3.25",    "#0.1", "#1e-07", "#123456789012",
                              "#1.005",    "#1e+20", "#0",        "#-0",  "#2.675", "#99999.125",
                              "#0.000001", "#1e+15", "#7.000001", "#3e20"};
    SheetLayout cells{Titles};
    for (int i = 0; i < numbers.size(); ++i) {
        QStringList row;
        for (int col = 0; col < Titles.size(); ++col)
            row << numbers.at((i + col) % numbers.size());
        cells << row;
    }
    cells << QStringList{"P-date",
                         "@2024-03-05",
                         "@1999-12-31",
                         "?TRUE",
                         "?FALSE",
                         "=1/0|!#DIV/0!",
                         "=2+3|#5",
                         "=\"a\"&\"b\"|ab",
                         "",
                         "原厂正品配件",
                         "'#12",
                         "  ",
                         "x/y\\z",
                         "#5",
                         "12.5",
                         "=2*3|#6",
                         "",
                         "-1",
                         "0.000000"};
    cells << QStringList{};
    cells << QStringList{"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    cells << QStringList{"P-last", "刹车片 \"前\"", "04465-33471/1"};

    const SheetLayout dateStock{
        {"配件编码", "库存", "配件名称"}, {"D1", "#4", "a"}, {"D2", "@2024-03-05", "b"}, {"D3", "#6", "c"}};
    const SheetLayout fewTitles{{"", "", ""},
                                {"库存", "配件编码", "价格2", "配件名称", "价格2"},
                                {"#1.5", "F1", "#2", "#42", "#3"},
                                {"", "#17", "", "@2020-01-01", ""}};
    return {{"cells.xls", cells}, {"date-under-stock.xls", dateStock}, {"few-titles.xls", fewTitles}};
}

// Every stored row, each column as "typeof quote", in the order the rows went in.
QStringList storedDump(const QString &path)
{
    QStringList lines;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
        db.setDatabaseName(path);
        if (!db.open())
            return {QStringLiteral("cannot open ") + path};
        QStringList columns;
        for (const PartRowField &field : partRowFields())
            columns << QStringLiteral("typeof(%1) || ' ' || quote(%1)").arg(field.name);
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT %1 FROM PartsInfo ORDER BY rowid").arg(columns.join(u','))))
            lines << QStringLiteral("no table");
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < partRowFields().size(); ++i)
                row << query.value(i).toString();
            lines << QStringLiteral("  ") + row.join(QStringLiteral(" | "));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dump"));
    return lines;
}

// The Excel form's load of one workbook into a work database of its own: what it showed, how many rows the
// grid got, and what the file holds.
QStringList loadDump(const QString &title, const QString &file)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    overrideProgramFolder(dir.path());
    QStringList lines{QStringLiteral("== ") + title};
    {
        MessageBoxRecorder boxes;
        setFileDialogHook([&file](const FileDialogCall &) { return file; });
        ExcelSearchForm form(testSession());
        const auto idle = [&form] { return !BusyWindow::isBusy(&form); };
        if (!QTest::qWaitFor(idle, 20000))
            lines << QStringLiteral("the form stays busy");
        form.findChild<QAction *>(QStringLiteral("actLoadExcel"))->trigger();
        if (!QTest::qWaitFor(idle, 20000)) // the sheet is loaded
            lines << QStringLiteral("the load does not end");
        setFileDialogHook({});
        for (const QString &text : boxes.texts())
            lines << QStringLiteral("message: ") + text;
        lines << QStringLiteral("grid: %1 rows")
                     .arg(form.findChild<PartsGrid *>(QStringLiteral("partsView"))->rowCount());
    }
    lines << storedDump(dir.filePath(QStringLiteral("Data.db")));
    overrideProgramFolder(QString());
    QDir::setCurrent(before);
    return lines;
}
} // namespace

class TestExcelGolden : public QObject
{
    Q_OBJECT

  private slots:
    void storedRowsAreUnchanged()
    {
        QTemporaryDir sheets;
        QStringList lines = loadDump(QStringLiteral("Excel模板.xls"), QStringLiteral(VANTREL_EXCEL_TEMPLATE));
        const QStringList fixtures =
            QDir(QStringLiteral(VANTREL_XLS_DATA)).entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name);
        QVERIFY(!fixtures.isEmpty());
        for (const QString &name : fixtures)
            lines << loadDump(name, xlsDataFile(name));
        for (const auto &[name, layout] : writtenSheets()) {
            const QString path = sheets.filePath(name);
            QVERIFY(writeXls(path, {layout}));
            lines << loadDump(name, path);
        }
        compareWithGoldenFile(lines, GoldenFile);
    }
};

VANTREL_TEST_MAIN(TestExcelGolden)
#include "test_excel_golden.moc"
