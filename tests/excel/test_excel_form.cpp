// The Excel search form: loading a sheet by its header titles into the grid and the work database, the
// messages of the load and of the upload checks, the template handed out through the save dialog, and the
// chooser opening the form.

#include "XlsFixture.h"

#include "core/ProgramSettings.h"
#include "gui/SourceChooser.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ExcelPartsSource.h"
#include "publishing/ExcelSearchForm.h"
#include "publishing/PartsSources.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{
// The header titles of the shipped template, in column order. The "template titles" load row
// writes them as its header, and downloadTemplate checks the handed-out copy's first row against
// this same list.
const QStringList Template{"配件编码", "配件名称", "零件号", "通用件号", "OE号",     "配件车型", "通用车型",
                           "配件品牌", "配件产地", "品质",   "配件规格", "配件标准", "销售单位", "库存",
                           "价格1",    "价格2",    "价格3",  "价格4",    "价格5"};

// Answers every file dialog with the next of the given names (empty: cancelled) and records what was asked.
class FileDialogRecorder
{
  public:
    // Answers are used up in order. Once none are left, every further dialog reads as cancelled,
    // because the hook returns an empty string. For example, {"a.xls", "b.xls", ""} gives a.xls,
    // then b.xls, then a cancel.
    explicit FileDialogRecorder(QStringList answers) : m_answers(std::move(answers))
    {
        // The hook captures this recorder. Each test declares the recorder before the form, so the
        // form is destroyed first and no dialog can reach a recorder that is gone.
        setFileDialogHook([this](const FileDialogCall &call) {
            m_calls << call;
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    // Removes the hook, so dialogs opened after this recorder is gone no longer call into it.
    ~FileDialogRecorder() { setFileDialogHook({}); }
    // Each dialog asked for, in order, with its kind, title and filter, so a test can check both
    // how many dialogs were asked and what they showed.
    const QList<FileDialogCall> &calls() const { return m_calls; }

  private:
    QStringList m_answers;
    QList<FileDialogCall> m_calls;
};

// A grid row as "RowNo|PartNo|PartName|Make|StockAmount|SalePrice1|QelSyncState|QelSyncStateDesc"; a
// value without content reads "-".
QString gridRow(const PartsGrid *grid, int row)
{
    // A null value reads "-" and an empty text reads as nothing. The empty row in "empty row
    // inside the range" therefore shows as "2||||-|0|0|未同步": its names are empty texts, and only
    // its stock is null.
    QStringList values;
    for (const char *field :
         {"RowNo", "PartNo", "PartName", "Make", "StockAmount", "SalePrice1", "QelSyncState", "QelSyncStateDesc"}) {
        const QVariant value = grid->fieldValue(row, QLatin1String(field));
        values << (value.isNull() ? QStringLiteral("-") : value.toString());
    }
    return values.join(QLatin1Char('|'));
}

// Every grid row, top to bottom, in the form gridRow gives.
QStringList gridRows(const PartsGrid *grid)
{
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        rows << gridRow(grid, row);
    return rows;
}

// The work database's rows as "RowNo|PartNo|PartName|Make|StockAmount|SalePrice1|QelSyncState|QelSyncStateDesc",
// read through a connection of its own.
QStringList storedRows()
{
    // The same "-" rule as gridRow, so grid and stored rows can be compared field by field.
    QStringList rows;
    {
        // The connection lives in the inner block, so its handle is destroyed before
        // removeDatabase; Qt warns when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored"));
        // A relative name, so it resolves against the current folder that init sets to the test's
        // own temporary folder.
        db.setDatabaseName(QStringLiteral("Data.db"));
        db.open();
        QSqlQuery query(db);
        // If the table is missing or the query fails, next() yields nothing and the list stays
        // empty.
        query.exec(QStringLiteral("SELECT RowNo, PartNo, PartName, Make, StockAmount, SalePrice1, QelSyncState, "
                                  "QelSyncStateDesc FROM PartsInfo ORDER BY rowid"));
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < 8; ++i)
                values << (query.value(i).isNull() ? QStringLiteral("-") : query.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stored"));
    return rows;
}

// The tables of the work database, read through a connection of its own.
QStringList tableNames()
{
    // An empty list if the file cannot be opened.
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tables"));
        db.setDatabaseName(QStringLiteral("Data.db"));
        // Tables are read only when the open succeeds.
        if (db.open())
            names = db.tables();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tables"));
    return names;
}

PartsGrid *partsGridOf(QWidget *form)
{
    // Null if the form has no child with this object name.
    return form->findChild<PartsGrid *>(QStringLiteral("partsView"));
}

void trigger(QWidget *form, const char *action)
{
    // A failed QVERIFY2 records the failure under the action's name and returns from this helper
    // only.
    QAction *found = form->findChild<QAction *>(QLatin1String(action));
    QVERIFY2(found, action);
    found->trigger();
}

// Until the form takes input again: what it was doing has ended.
void waitUntilIdle(QWidget *form)
{
    // qWaitFor keeps processing events while it polls, so the form's background work can finish;
    // it gives up after 20 seconds.
    QVERIFY(QTest::qWaitFor([form] { return !BusyWindow::isBusy(form); }, 20000));
}

// "加载Excel文件", to its end.
void loadSheet(QWidget *form)
{
    // Waiting first lets each load start from an idle form. Waiting after lets the load, its boxes
    // and its grid update end before the caller checks them.
    waitUntilIdle(form);
    trigger(form, "actLoadExcel");
    waitUntilIdle(form);
}
} // namespace

// Each test function runs in a fresh temporary folder, which is both the current folder and the
// program folder. The work database "Data.db", the written sheets and the template therefore all
// live there.
class TestExcelForm : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        // Replacing the pointer destroys the previous test's folder along with its files.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // The program folder is where the template is looked up; see
        // templateFoundFromAnotherFolder, where the current folder differs from it.
        overrideProgramFolder(m_dir->path());
    }
    // Leaves the temporary folder, so it can be removed when the next init or the test object's
    // end replaces m_dir.
    void cleanup()
    {
        overrideProgramFolder(QString());
        QDir::setCurrent(QDir::tempPath());
    }

    void load_data()
    {
        // A SheetLayout is a list of rows, the first of them the header unless empty rows come
        // first. Cells with "#" are written as numbers, as "#12.5" read back as 12.5 shows.
        QTest::addColumn<SheetLayout>("sheet");
        QTest::addColumn<QStringList>("rows");

        // The 品质 column fills Make: P1 gets "原厂", and P2 has no cell there, so it gets an empty
        // text. P2 has no 价格2 cell, and 价格1 "#8" becomes SalePrice1 8.
        QTest::newRow("template titles")
            << SheetLayout{Template,
                           {"P1", "刹车片", "", "", "", "", "", "", "", "原厂", "", "", "", "#5", "#12.5", "#10"},
                           {"P2", "机油滤清器", "", "", "", "", "", "", "", "", "", "", "", "#0", "#8"}}
            << QStringList{"1|P1|刹车片|原厂|5|12.5|0|未同步", "2|P2|机油滤清器||0|8|0|未同步"};
        // The header is found after two empty rows, and columns go by title, not position: 价格1
        // comes first yet gives SalePrice1 3, and 库存 gives stock 7.
        QTest::newRow("header on row 3, other order")
            << SheetLayout{{}, {}, {"价格1", "库存", "配件名称", "配件编码"}, {"#3", "#7", "轮胎", "T-1"}}
            << QStringList{"1|T-1|轮胎||7|3|0|未同步"};
        // Without a 库存 column the stock is 0, and without a 配件名称 column the name is an empty text
        // rather than "-".
        QTest::newRow("no stock and no name columns")
            << SheetLayout{{"配件编码", "价格1"}, {"P1", "#9"}} << QStringList{"1|P1|||0|9|0|未同步"};
        // Of two columns with the same title, the right one wins: SalePrice1 is 2, not 1.
        QTest::newRow("two price 1 columns: the right one")
            << SheetLayout{{"配件编码", "价格1", "价格1"}, {"P1", "#1", "#2"}} << QStringList{"1|P1|||0|2|0|未同步"};
        // Titles must match exactly: "配件编码 " with its trailing space, lower-case "oe号" and "配件品质"
        // match nothing. Only 配件名称 is read, so PartNo and Make stay empty.
        QTest::newRow("titles that match nothing")
            << SheetLayout{{"配件编码 ", "oe号", "配件品质", "配件名称"}, {"P1", "x", "原厂", "灯泡"}}
            << QStringList{"1||灯泡||0|0|0|未同步"};
        // An empty row between filled rows still becomes a row numbered 2. Its stock is null, not
        // the 0 of a sheet that has no stock column.
        QTest::newRow("empty row inside the range")
            << SheetLayout{{"配件编码", "库存", "配件名称"}, {"P1", "#1", "a"}, {}, {"P3", "#3", "c"}}
            << QStringList{"1|P1|a||1|0|0|未同步", "2||||-|0|0|未同步", "3|P3|c||3|0|0|未同步"};
        // "原厂正品配件" is cut to its first four characters, "原厂正品". A formula with no saved value
        // leaves the price null.
        QTest::newRow("quality cut to four characters, formula price empty")
            << SheetLayout{{"配件编码", "品质", "价格1"}, {"P1", "原厂正品配件", "=1+2"}}
            << QStringList{"1|P1||原厂正品|0|-|0|未同步"};
        // The part after "|" is the value saved with the formula, and that value is what is read.
        // "=D9*1.2" gives 14.4 without being computed, the error "#DIV/0!" lands in the name as
        // text, and the boolean becomes "TRUE".
        QTest::newRow("formulas read the values saved with them")
            << SheetLayout{{"配件编码", "价格1", "库存", "配件名称", "品质"},
                           {"=\"P\"&1|P1", "=D9*1.2|#14.4", "=2+3|#5", "=1/0|!#DIV/0!", "=1>0|?TRUE"}}
            << QStringList{"1|P1|#DIV/0!|TRUE|5|14.4|0|未同步"};
    }
    void load()
    {
        QFETCH(SheetLayout, sheet);
        QFETCH(QStringList, rows);

        QVERIFY(writeXls(QStringLiteral("parts.xls"), {sheet}));
        MessageBoxRecorder boxes;
        // The answer is the full path of the sheet in the test's folder.
        FileDialogRecorder dialogs({m_dir->filePath(QStringLiteral("parts.xls"))});
        ExcelSearchForm form(testSession());
        loadSheet(&form);

        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(dialogs.calls().size(), 1);
        // The sheet is asked for through an open dialog, with the title and filter below.
        QCOMPARE(int(dialogs.calls().at(0).kind), int(FileDialogKind::Open));
        QCOMPARE(dialogs.calls().at(0).title, QStringLiteral("请选择Excel模板文件"));
        QCOMPARE(dialogs.calls().at(0).filter, QStringLiteral("Excel|*.xls"));
        QCOMPARE(gridRows(partsGridOf(&form)), rows);
        // The work database holds the same rows, without their publication state.
        QStringList stored;
        // The grid shows a fresh row as state 0, "未同步", while the database holds both sync fields
        // as null. So "1|P1|刹车片|原厂|5|12.5|0|未同步" is expected as "1|P1|刹车片|原厂|5|12.5|-|-".
        for (const QString &row : rows)
            stored << row.section(QLatin1Char('|'), 0, 5) + QStringLiteral("|-|-");
        QCOMPARE(storedRows(), stored);
    }

    // The second load replaces the grid and restarts RowNo at 1, while the database keeps
    // appending: a's two rows plus b's one make three stored rows.
    void secondLoadReplacesTheGrid()
    {
        QVERIFY(writeXls(QStringLiteral("a.xls"), {{{"配件编码"}, {"A1"}, {"A2"}}}));
        QVERIFY(writeXls(QStringLiteral("b.xls"), {{{"配件编码"}, {"B1"}}}));
        MessageBoxRecorder boxes;
        // The third answer is empty, so the third load's dialog reads as cancelled.
        FileDialogRecorder dialogs({QStringLiteral("a.xls"), QStringLiteral("b.xls"), QString()});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        loadSheet(&form);
        QCOMPARE(gridRows(partsGridOf(&form)), QStringList{"1|B1|||0|0|0|未同步"});
        QCOMPARE(storedRows().size(), 3);

        // A cancelled dialog still leaves the grid empty; "清除数据" empties it too, the file keeps its rows.
        loadSheet(&form);
        // A cancelled load still empties the grid, shows no box and stores nothing new.
        QCOMPARE(partsGridOf(&form)->rowCount(), 0);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(storedRows().size(), 3);
    }

    // "清除数据" empties the grid only; the stored row stays.
    void clearKeepsStoredRows()
    {
        QVERIFY(writeXls(QStringLiteral("a.xls"), {{{"配件编码"}, {"A1"}}}));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("a.xls")});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        QCOMPARE(partsGridOf(&form)->rowCount(), 1);
        trigger(&form, "actClearSearch");
        QCOMPARE(partsGridOf(&form)->rowCount(), 0);
        QCOMPARE(storedRows().size(), 1);
    }

    // The box and the tip follow the rows the dealer picks in the grid, as on the search forms; "清除数据"
    // leaves nothing selected.
    void selectionFollowsTheGrid()
    {
        QVERIFY(writeXls(QStringLiteral("a.xls"), {{{"配件编码"}, {"A1"}, {"A2"}, {"A3"}}}));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("a.xls")});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        PartsGrid *grid = partsGridOf(&form);
        auto *selectAll = form.findChild<QCheckBox *>(QStringLiteral("selectAllCheck"));
        auto *tip = form.findChild<QLabel *>(QStringLiteral("selectTipLabel"));
        QCOMPARE(grid->rowCount(), 3);

        // Checking the box selects every row, and the tip counts them.
        selectAll->click();
        QCOMPARE(grid->selectedCount(), 3);
        QCOMPARE(tip->text(), QStringLiteral("已选中3条记录"));
        // Deselecting one row unchecks the box and lowers the count to 2.
        grid->deselectRow(1);
        QVERIFY(!selectAll->isChecked());
        QCOMPARE(tip->text(), QStringLiteral("已选中2条记录"));
        // Selecting the last missing row checks the box again on its own.
        grid->selectRow(1);
        QVERIFY(selectAll->isChecked());
        QCOMPARE(grid->selectedCount(), 3);

        trigger(&form, "actClearSearch");
        QCOMPARE(grid->rowCount(), 0);
        // After "清除数据" the box is unchecked and the tip reads 0.
        QVERIFY(!selectAll->isChecked());
        QCOMPARE(tip->text(), QStringLiteral("已选中0条记录"));
        QCOMPARE(boxes.texts(), QStringList());
    }

    void loadErrors_data()
    {
        // When non-empty, these bytes are written as the file as they are, and the sheet column is
        // unused.
        QTest::addColumn<QByteArray>("file"); // an .xls of the sheet when empty
        QTest::addColumn<SheetLayout>("sheet");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows");

        // The load stops at the first stock that is no number: P1 stays, and neither P2 nor the
        // valid P3 after it is loaded. The grid and the stored rows hold the same count.
        QTest::newRow("stock that is no number")
            << QByteArray() << SheetLayout{{"配件编码", "库存"}, {"P1", "#2"}, {"P2", "很多"}, {"P3", "#1"}}
            << "'很多' is not a valid floating point value" << QStringList{"1|P1|||2|0|0|未同步"};
        // An error is no number: the dealer sees the cell instead of an empty price.
        QTest::newRow("error in the price column")
            << QByteArray() << SheetLayout{{"配件编码", "价格1"}, {"P1", "#2"}, {"P2", "=1/0|!#DIV/0!"}}
            << "'#DIV/0!' is not a valid floating point value" << QStringList{"1|P1|||0|2|0|未同步"};
        QTest::newRow("error in the stock column")
            << QByteArray() << SheetLayout{{"配件编码", "库存"}, {"P1", "=NA()|!#N/A"}}
            << "'#N/A' is not a valid floating point value" << QStringList{};
        // A date is no number either: the reader gives it as its text, which the stock refuses.
        QTest::newRow("date in the stock column")
            << QByteArray() << SheetLayout{{"配件编码", "库存"}, {"P1", "#3"}, {"P2", "@2024-03-05"}, {"P3", "#1"}}
            << "'2024-03-05' is not a valid floating point value" << QStringList{"1|P1|||3|0|0|未同步"};
        // A file of the given raw bytes. It is refused with a message that names the file and asks
        // the dealer to save it again as a 97-2003 workbook.
        QTest::newRow("Excel 4.0 workbook")
            << QByteArray("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00\x0a\x00\x00\x00", 14) << SheetLayout{}
            << "无法读取Excel文件“parts.xls”：这是Excel 4.0或更早版本的文件，请在Excel中另存为Excel "
               "97-2003工作簿（.xls）后再加载。"
            << QStringList{};
        // A plain text file under an .xls name.
        QTest::newRow("not a workbook")
            << QByteArray("配件编码\nP1\n") << SheetLayout{}
            << "无法读取Excel文件“parts.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏" << QStringList{};
    }
    void loadErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(SheetLayout, sheet);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);

        // An empty byte column means the sheet is built from the layout.
        if (file.isEmpty()) {
            QVERIFY(writeXls(QStringLiteral("parts.xls"), {sheet}));
        } else {
            QFile out(QStringLiteral("parts.xls"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("parts.xls")});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        QCOMPARE(boxes.calls().size(), 1);
        // startsWith, because the box may say more after the expected words. The "not a workbook"
        // text here ends without the "。" that damagedFileLoad expects in full.
        QVERIFY2(boxes.calls().at(0).text.startsWith(message), qPrintable(boxes.calls().at(0).text));
        // Load errors show under the application's name with an error icon, unlike the upload
        // checks' "警告" warnings.
        QCOMPARE(boxes.calls().at(0).caption, QApplication::applicationName());
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Error);
        QCOMPARE(gridRows(partsGridOf(&form)), rows);
        // Rows read before the failing row are stored, so the stored count equals the grid count.
        QCOMPARE(storedRows().size(), rows.size());
    }

    // The work database fails at the next load: the dealer gets the driver's words in the default error box,
    // no sheet is asked for, and the grid keeps its rows unless the database was reached (it is emptied then).
    void workDatabaseFailsAtLoad_data()
    {
        // True replaces Data.db with a folder SQLite cannot open; false replaces it with a
        // PartsInfo table lacking the expected columns.
        QTest::addColumn<bool>("folder"); // Data.db turns into a folder, else into a table of another shape
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("gridRowsAfter");

        // The database is not reached, so the grid keeps the one row of the first load.
        QTest::newRow("file cannot be opened") << true << "unable to open database file" << 1;
        // The database opens but the query fails; the grid has been emptied by then.
        QTest::newRow("table of another shape") << false << "no such column: RowNo" << 0;
    }
    void workDatabaseFailsAtLoad()
    {
        QFETCH(bool, folder);
        QFETCH(QString, message);
        QFETCH(int, gridRowsAfter);

        QVERIFY(writeXls(QStringLiteral("a.xls"), {{{"配件编码"}, {"A1"}}}));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("a.xls"), QStringLiteral("a.xls")});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        QCOMPARE(partsGridOf(&form)->rowCount(), 1);
        // The first load has ended, so the file can be removed under the running form.
        QVERIFY(QFile::remove(QStringLiteral("Data.db")));
        if (folder) {
            QVERIFY(QDir().mkdir(QStringLiteral("Data.db")));
        } else {
            // A connection of its own, closed, emptied and removed before the form's next load, so
            // no handle of the test is left on the file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(QStringLiteral("Data.db"));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table PartsInfo (Foo TEXT)")));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }

        loadSheet(&form);
        QCOMPARE(boxes.calls().size(), 1);
        QVERIFY2(boxes.calls().at(0).text.contains(message), qPrintable(boxes.calls().at(0).text));
        QCOMPARE(boxes.calls().at(0).caption, QApplication::applicationName());
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Error);
        // Only the first load asked for a sheet; the failing load stopped before its dialog.
        QCOMPARE(dialogs.calls().size(), 1);
        QCOMPARE(partsGridOf(&form)->rowCount(), gridRowsAfter);
    }

    // A work database that cannot be opened is reported when the form opens; the form opens all the same.
    void workDatabaseFailsAtOpen()
    {
        // A folder under the database's name makes opening it fail while the form prepares the
        // work database.
        QVERIFY(QDir().mkdir(QStringLiteral("Data.db")));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("a.xls")});
        ExcelSearchForm form(testSession());
        // QTRY, because the box appears after the constructor returns, once the preparation has
        // failed.
        QTRY_COMPARE(boxes.calls().size(), 1);
        QVERIFY2(boxes.calls().at(0).text.contains(QStringLiteral("unable to open database file")),
                 qPrintable(boxes.calls().at(0).text));
        QCOMPARE(boxes.calls().at(0).caption, QApplication::applicationName());
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Error);
        // The failure leaves the form usable, and no sheet was asked for.
        QVERIFY(form.isEnabled());
        QCOMPARE(dialogs.calls().size(), 0);
    }

    // The work database is reached and the sheet read off the GUI thread: while another program holds the
    // database locked, or the reader program is held, the event loop runs and the form takes no input.
    // Closing the form then does not wait, and the rows are stored all the same; nothing follows on the
    // closed form.
    void loadLeavesTheGuiThreadFree_data()
    {
        // True holds an exclusive SQLite lock on the work database; false makes the load wait on a
        // held reader program.
        QTest::addColumn<bool>("lockDatabase"); // else the reader program is held
        QTest::addColumn<bool>("closeForm");
        QTest::newRow("reader held") << false << false;
        QTest::newRow("reader held, form closed") << false << true;
        QTest::newRow("database locked") << true << false;
    }
    void loadLeavesTheGuiThreadFree()
    {
        QFETCH(bool, lockDatabase);
        QFETCH(bool, closeForm);

        // The script marks "started", polls every 20 ms for a "release" file, then execs the
        // reader program that sits beside the test binary with the sheet's path.
        QVERIFY(writeXls(QStringLiteral("a.xls"), {{{"配件编码", "库存"}, {"P1", "#1"}, {"P2", "#2"}}}));
        // The reader program starts, then waits for the test's word before it reads.
        QVERIFY(writeReaderScript(QStringLiteral("held.sh"),
                                  "touch started\nwhile [ ! -e release ]; do sleep 0.02; done\nexec '" +
                                      QFile::encodeName(QCoreApplication::applicationDirPath()) +
                                      "/VantrelXlsReader\' \"$1\""));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("a.xls")});
        auto form = std::make_unique<ExcelSearchForm>(testSession());
        PartsGrid *grid = partsGridOf(form.get());
        // Another program's lock: SQLite lets the load wait for it (up to the driver's busy time-out of five
        // seconds, far more than the few events below take).
        std::unique_ptr<QSqlDatabase> holder;
        if (lockDatabase) {
            // Waits until the form's preparation has made PartsInfo, so the lock below holds up
            // the load rather than the preparation.
            QTRY_VERIFY(tableNames().contains(QStringLiteral("PartsInfo")));
            holder = std::make_unique<QSqlDatabase>(
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder")));
            holder->setDatabaseName(QStringLiteral("Data.db"));
            QVERIFY(holder->open());
            // An exclusive transaction keeps other connections from reading or writing until
            // COMMIT.
            QVERIFY(QSqlQuery(*holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else {
            // The form reads the sheet through this program, here the held script.
            form->partsSource().sheetReader.readerProgram = QDir::current().filePath(QStringLiteral("held.sh"));
        }
        trigger(form.get(), "actLoadExcel");
        // Waiting for "started" shows the load has reached the reader and asked for its sheet.
        if (!lockDatabase)
            QTRY_VERIFY(QFile::exists(QStringLiteral("started")));
        bool timerRan = false;
        // A zero-delay timer fires only if the event loop runs, so timerRan proves the GUI thread
        // is not blocked by the load.
        QTimer::singleShot(0, form.get(), [&timerRan] { timerRan = true; });
        QTRY_VERIFY(timerRan);
        // Meanwhile the form is busy and disabled, and the grid is still empty.
        QVERIFY(BusyWindow::isBusy(form.get()));
        QVERIFY(!form->isEnabled());
        QCOMPARE(grid->rowCount(), 0);
        // Held by the lock, the load has not come to the sheet's dialog yet.
        QCOMPARE(dialogs.calls().size(), lockDatabase ? 0 : 1);

        // Closing and destroying the form while the load is held: the load must neither wait for
        // it nor touch the destroyed form.
        if (closeForm) {
            form->reject();
            form.reset();
        }
        if (lockDatabase) {
            // COMMIT frees the lock and the waiting load goes on.
            QVERIFY(QSqlQuery(*holder).exec(QStringLiteral("COMMIT")));
            holder->close();
            holder.reset();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
        // In the lock case the reader is not replaced, so this file is created but never looked
        // at.
        QVERIFY(!QFile::exists(QStringLiteral("release")));
        QFile release(QStringLiteral("release"));
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();
        // QTRY, because the rows are stored in the background after the release. They are stored
        // even when the form has been closed.
        QTRY_COMPARE(storedRows(), (QStringList{"1|P1|||1|0|-|-", "2|P2|||2|0|-|-"}));
        if (!closeForm) {
            waitUntilIdle(form.get());
            QVERIFY(form->isEnabled());
            QCOMPARE(gridRows(grid), (QStringList{"1|P1|||1|0|0|未同步", "2|P2|||2|0|0|未同步"}));
        }
        QCOMPARE(boxes.texts(), QStringList());
    }

    // A load asked for while the form still prepares the work database starts once that has ended.
    void loadRightAfterTheFormOpens()
    {
        // The two triggers come before the form has finished preparing the work database. Only one
        // load runs, with a single dialog and a single grid row.
        QVERIFY(writeXls(QStringLiteral("a.xls"), {{{"配件编码"}, {"A1"}}}));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("a.xls")});
        ExcelSearchForm form(testSession());
        trigger(&form, "actLoadExcel");
        trigger(&form, "actLoadExcel");
        waitUntilIdle(&form);
        QCOMPARE(dialogs.calls().size(), 1);
        QCOMPARE(gridRows(partsGridOf(&form)), QStringList{"1|A1|||0|0|0|未同步"});
        QCOMPARE(boxes.texts(), QStringList());
    }

    // A chart sheet and a macro sheet before the first worksheet: the worksheet is loaded.
    void firstWorksheetLoads_data()
    {
        QTest::addColumn<QString>("file");
        // The same check runs for an Excel 5.0/95 file and an Excel 97 file.
        QTest::newRow("Excel 5.0/95") << "chart-first-biff5.xls";
        QTest::newRow("Excel 97") << "chart-first-biff8.xls";
    }
    void firstWorksheetLoads()
    {
        QFETCH(QString, file);

        MessageBoxRecorder boxes;
        // Ready-made workbooks from the test data, found by xlsDataFile.
        FileDialogRecorder dialogs({xlsDataFile(file)});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(gridRows(partsGridOf(&form)), QStringList{"1|P1|||5|0|0|未同步"});
    }

    void loadAfterAStoppedLoad()
    {
        // The first sheet stops at its third row; the rows before it stay stored, and the next load works as
        // usual.
        QVERIFY(writeXls(QStringLiteral("bad.xls"),
                         {{{"配件编码", "库存"}, {"P1", "#1"}, {"P2", "#2"}, {"P3", "x"}, {"P4", "#4"}}}));
        QVERIFY(writeXls(QStringLiteral("good.xls"), {{{"配件编码", "库存"}, {"G1", "#5"}}}));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("bad.xls"), QStringLiteral("good.xls")});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        // The load stops at P3's stock "x": P1 and P2 are stored, and P4 is never read.
        QCOMPARE(boxes.texts(), QStringList{"'x' is not a valid floating point value"});
        QCOMPARE(storedRows(), (QStringList{"1|P1|||1|0|-|-", "2|P2|||2|0|-|-"}));

        // Forgets the first load's box, so the check below sees only the second load's.
        boxes.clear();
        loadSheet(&form);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(gridRows(partsGridOf(&form)), QStringList{"1|G1|||5|0|0|未同步"});
        // The next load appends G1 with RowNo 1 after the earlier rows, and the grid shows G1
        // alone.
        QCOMPARE(storedRows(), (QStringList{"1|P1|||1|0|-|-", "2|P2|||2|0|-|-", "1|G1|||5|0|-|-"}));
    }

    // A file that made the spreadsheet library crash or run away, and a reader program that crashes: the
    // dealer is told the file cannot be read, the form goes on, the work database is as it was.
    void damagedFileLoad_data()
    {
        // A named kind writes a damaged workbook; the empty kind rows use a good file and let the
        // reader script fail instead.
        QTest::addColumn<QString>("kind");      // a damaged workbook of write_xls.py --damaged
        QTest::addColumn<QByteArray>("reader"); // else a reader program that does this

        for (const char *kind : {"truncated", "huge-dimension", "directory-name", "shared-string", "record-length",
                                 "number-nan", "cell-in-globals", "repeated-dimension", "endless-chain"})
            QTest::newRow(kind) << kind << QByteArray();
        // The script sends SIGSEGV to its own shell, so the reader dies by a crash; the hang
        // sleeps far past the time limit set below.
        QTest::newRow("reader crashes") << "" << QByteArray("kill -SEGV $$");
        QTest::newRow("reader hangs") << "" << QByteArray("exec sleep 60");
    }
    void damagedFileLoad()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, reader);

        // The good file is loaded first so the grid and the database hold rows before the failing
        // load.
        QVERIFY(writeXls(QStringLiteral("good.xls"), {{{"配件编码"}, {"P1"}, {"P2"}}}));
        if (!kind.isEmpty()) {
            QVERIFY(writeDamagedXls(QStringLiteral("parts.xls"), kind));
        } else {
            QVERIFY(QFile::copy(QStringLiteral("good.xls"), QStringLiteral("parts.xls")));
            QVERIFY(writeReaderScript(QStringLiteral("reader.sh"), reader));
        }
        MessageBoxRecorder boxes;
        // Good file, then the damaged or script-read file, then the good file again to show the
        // form goes on.
        FileDialogRecorder dialogs(
            {QStringLiteral("good.xls"), QStringLiteral("parts.xls"), QStringLiteral("good.xls")});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        QCOMPARE(partsGridOf(&form)->rowCount(), 2);
        // A byte copy of the database, compared after the failed load to prove nothing in it
        // changed.
        QFile db(QStringLiteral("Data.db"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        const QByteArray stored = db.readAll();
        db.close();

        if (!reader.isEmpty()) {
            form.partsSource().sheetReader.readerProgram = QDir::current().filePath(QStringLiteral("reader.sh"));
            // 2 seconds, so the hanging reader is stopped well inside the 20-second wait of
            // loadSheet.
            form.partsSource().sheetReader.timeLimitMs = 2000;
        }
        loadSheet(&form);
        // Every damage and every reader failure gives this one message with an error icon, and the
        // grid is emptied.
        QCOMPARE(boxes.texts(),
                 QStringList{"无法读取Excel文件“parts.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏。"});
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Error);
        QCOMPARE(partsGridOf(&form)->rowCount(), 0);
        QVERIFY(db.open(QIODevice::ReadOnly));
        QVERIFY(db.readAll() == stored);
        db.close();

        // The form goes on: the next good file loads.
        form.partsSource().sheetReader.readerProgram.clear();
        loadSheet(&form);
        QCOMPARE(gridRows(partsGridOf(&form)), (QStringList{"1|P1|||0|0|0|未同步", "2|P2|||0|0|0|未同步"}));
        // Still one box in all: the third load adds none.
        QCOMPARE(boxes.texts().size(), 1);
    }

    void uploadChecks_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("currentRow");

        QTest::newRow("nothing selected") << QList<int>{} << "请选择要同步的记录！" << -1;
        QTest::newRow("no code, with name") << QList<int>{0, 1, 2} << "配件:火花塞 编码不能为空！" << 1;
        QTest::newRow("no code, no name") << QList<int>{0, 2} << "配件编码不能为空！" << 2;
    }
    void uploadChecks()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, message);
        QFETCH(int, currentRow);

        // Row 0 is P1 with a name, row 1 has a name but no code, row 2 has neither, and row 3 is
        // P4 with no name.
        QVERIFY(writeXls(QStringLiteral("a.xls"),
                         {{{"配件编码", "配件名称"}, {"P1", "刹车片"}, {"", "火花塞"}, {"", ""}, {"P4"}}}));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({QStringLiteral("a.xls")});
        ExcelSearchForm form(testSession());
        loadSheet(&form);
        PartsGrid *grid = partsGridOf(&form);
        QCOMPARE(grid->rowCount(), 4);
        for (int row : selected)
            grid->selectRow(row);
        // The check runs on the selected rows. The message depends on the first selected row
        // without a code: with rows 0, 1 and 2 that is row 1, so the message names "火花塞" and row 1
        // becomes current. With rows 0 and 2 the failing row has no name, so the message gives
        // only the generic text.
        trigger(&form, "actBatchSync");
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.calls().at(0).caption, QStringLiteral("警告"));
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Warning);
        // -1 marks the case where the current row is not checked.
        if (currentRow >= 0)
            QCOMPARE(grid->currentRow(), currentRow);
    }

    void downloadTemplate_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");

        // ".xls" is added unless the name already ends in a lower-case ".xls". So "parts.txt"
        // becomes "parts.txt.xls" and "parts.XLS" becomes "parts.XLS.xls".
        QTest::newRow("no extension") << "parts"
                                      << "parts.xls";
        QTest::newRow("other extension") << "parts.txt"
                                         << "parts.txt.xls";
        QTest::newRow("upper-case extension") << "parts.XLS"
                                              << "parts.XLS.xls";
        QTest::newRow("xls") << "parts.xls"
                             << "parts.xls";
        // A dot in the folder name does not count as an extension.
        QTest::newRow("dot in the folder only") << "out.d/parts"
                                                << "out.d/parts.xls";
    }
    void downloadTemplate()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);

        // The form hands out ExcelTemplate/Excel模板.xls from the program folder, which init set to
        // the test's folder.
        QVERIFY(QDir().mkpath(QStringLiteral("ExcelTemplate")));
        QVERIFY(QDir().mkpath(QStringLiteral("out.d")));
        QVERIFY(QFile::copy(QStringLiteral(VANTREL_EXCEL_TEMPLATE), QStringLiteral("ExcelTemplate/Excel模板.xls")));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({m_dir->filePath(chosen)});
        ExcelSearchForm form(testSession());
        trigger(&form, "actDownloadExcelTemplate");

        QCOMPARE(dialogs.calls().size(), 1);
        QCOMPARE(int(dialogs.calls().at(0).kind), int(FileDialogKind::Save));
        QCOMPARE(dialogs.calls().at(0).title, QStringLiteral("选择文件保存位置"));
        QCOMPARE(dialogs.calls().at(0).filter, QStringLiteral("Excel|*.xls"));
        QCOMPARE(boxes.texts(), QStringList{"Excel下载成功！"});
        QCOMPARE(boxes.calls().at(0).caption, QStringLiteral("提示"));
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Warning);
        QVERIFY(QFile::exists(written));
        // When ".xls" was added, nothing is written under the chosen name itself.
        if (written != chosen)
            QVERIFY(!QFile::exists(chosen));

        // The copy is the template: its header row carries every title the form reads.
        XlsSheetReader reader;
        reader.fileName = written;
        // goesOn is true when the read succeeded; the first sheet's row 0 is then read column by
        // column as text.
        QVERIFY(reader.read().goesOn());
        QStringList titles;
        const XlsSheet &sheet = *reader.sheet(0).value();
        for (int col = sheet.firstCol(); col <= sheet.lastCol(); ++col)
            titles << sheet.asString(0, col);
        QCOMPARE(titles, Template);
    }

    void templateFoundFromAnotherFolder()
    {
        // The program started from elsewhere still hands out the template that ships beside it.
        QVERIFY(QDir().mkpath(QStringLiteral("ExcelTemplate")));
        QVERIFY(QFile::copy(QStringLiteral(VANTREL_EXCEL_TEMPLATE), QStringLiteral("ExcelTemplate/Excel模板.xls")));
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const QString target = m_dir->filePath(QStringLiteral("copy.xls"));
        MessageBoxRecorder boxes;
        FileDialogRecorder dialogs({target});
        ExcelSearchForm form(testSession());
        trigger(&form, "actDownloadExcelTemplate");
        QCOMPARE(boxes.texts(), QStringList{"Excel下载成功！"});
        QVERIFY(QFile::exists(target));
        QVERIFY(QDir(elsewhere.path()).isEmpty()); // no work database left in the starting folder either
        // Returns to the test's folder before elsewhere is destroyed at the end of this function,
        // so that folder can be removed.
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void downloadTemplateFailures_data()
    {
        QTest::addColumn<bool>("templatePresent");
        QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("cancelled") << true << "" << QStringList{};
        QTest::newRow("template missing")
            << false << "parts" << QStringList{"找不到Excel模板文件：ExcelTemplate/Excel模板.xls"};
        // The missing folder's message already shows the name with ".xls" added.
        QTest::newRow("folder not there")
            << true << "nowhere/parts" << QStringList{"无法保存Excel模板到：nowhere/parts.xls"};
    }
    void downloadTemplateFailures()
    {
        QFETCH(bool, templatePresent);
        QFETCH(QString, chosen);
        QFETCH(QStringList, messages);

        if (templatePresent) {
            QVERIFY(QDir().mkpath(QStringLiteral("ExcelTemplate")));
            QVERIFY(QFile::copy(QStringLiteral(VANTREL_EXCEL_TEMPLATE), QStringLiteral("ExcelTemplate/Excel模板.xls")));
        }
        MessageBoxRecorder boxes;
        // A cancelled dialog is answered with an empty string.
        FileDialogRecorder dialogs({chosen.isEmpty() ? QString() : m_dir->filePath(chosen)});
        ExcelSearchForm form(testSession());
        trigger(&form, "actDownloadExcelTemplate");
        QStringList shown;
        for (const MessageBoxCall &call : boxes.calls()) {
            // The download's failures show as warnings under "警告", while its success shows under
            // "提示".
            QCOMPARE(call.caption, QStringLiteral("警告"));
            QCOMPARE(call.icon, MessageIcon::Warning);
            // Paths are shown in full; the test compares them below its own folder.
            shown << call.text.section(QLatin1Char('\n'), 0, 0)
                         .replace(QDir::toNativeSeparators(m_dir->path() + u'/'), QString());
        }
        QCOMPARE(shown, messages);
        // None of the failures leaves a file under the chosen name.
        QVERIFY(!QFile::exists(QStringLiteral("parts.xls")));
    }

    void formCreatesTheWorkDatabase()
    {
        MessageBoxRecorder boxes;
        ExcelSearchForm form(testSession());
        // The form opens as usual meanwhile: it takes input and its first focus.
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.isEnabled());
        QTRY_VERIFY(form.focusWidget());
        // The database file appears in the test's folder, which is the program folder.
        QTRY_VERIFY(QFile::exists(QStringLiteral("Data.db")));
        QTRY_COMPARE(storedRows().size(), 0);
        QCOMPARE(storedRows(), QStringList());
        QCOMPARE(partsGridOf(&form)->rowCount(), 0);
        QCOMPARE(boxes.texts(), QStringList());
    }

    void chooserOpensTheForm()
    {
        MessageBoxRecorder boxes;
        // The chooser is opened with the publishing parts sources and the test session.
        SourceChooser chooser(publishingPartsSources(), testSession());
        bool seen = false;
        Qt::WindowStates states;
        // A zero-delay timer runs inside the chooser's exec loop; from there the Excel action
        // opens the form.
        QTimer::singleShot(0, &chooser, [&] {
            QAction *excel = chooser.findChild<QAction *>(QStringLiteral("actExcel"));
            QVERIFY(excel);
            // The form blocks the code that opened it, so a repeating timer, owned by the chooser,
            // polls every 10 ms for it as the active modal window. It then records the window
            // state and rejects the form.
            auto *timer = new QTimer(&chooser);
            connect(timer, &QTimer::timeout, timer, [&, timer] {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal || modal->objectName() != QLatin1String("ExcelSearchForm"))
                    return;
                timer->stop();
                seen = true;
                states = modal->windowState();
                QVERIFY(findWindow<ExcelSearchForm>());
                findWindow<ExcelSearchForm>()->reject();
            });
            timer->start(10);
            excel->trigger();
        });
        // After the form is rejected, the chooser's exec ends with Accepted.
        QCOMPARE(chooser.exec(), int(QDialog::Accepted));
        QVERIFY(seen);
        // The form was shown maximized, and it no longer exists afterwards.
        QVERIFY(states.testFlag(Qt::WindowMaximized));
        QVERIFY(!findWindow<ExcelSearchForm>());
        QCOMPARE(boxes.texts(), QStringList());
    }

  private:
    // Replaced in each init, which destroys the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

VANTREL_TEST_MAIN(TestExcelForm)
#include "test_excel_form.moc"
