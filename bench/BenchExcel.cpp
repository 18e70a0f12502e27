// The Excel load beside its floor: FreeXL's read and SQLite's insert of the same rows, plainly written.

#include "bench/BenchCases.h"
#include "bench/BenchSupport.h"

#include "core/ExcelPartSheet.h"
#include "core/ProgramSettings.h"
#include "core/Session.h"
#include "core/WorkDatabase.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/PartsGrid.h"
#include "platform/xls/XlsSheetReader.h"
#include "publishing/ExcelSearchForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <freexl.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// The order of these titles matters: the floor uses a title's index as its place in columnOf and,
// plus one, as its bind index. Indexes from FirstNumberTitle on ("库存" and the five prices) are the
// number fields.
const char *const Titles[] = {"配件编码", "配件名称", "零件号", "通用件号", "OE号",     "配件车型", "通用车型",
                              "配件品牌", "配件产地", "品质",   "配件规格", "配件标准", "销售单位", "库存",
                              "价格1",    "价格2",    "价格3",  "价格4",    "价格5"};
constexpr int TitleCount = int(std::size(Titles));
// Index 13 is "库存". It and every title after it are bound as numbers by the floor, and the titles
// before it are bound as text.
constexpr int FirstNumberTitle = 13;

// Counts the rows of PartsInfo in Data.db in the current folder. Returns -1 when the database
// cannot be opened or the query fails.
int storedRowCount()
{
    int count = -1;
    {
        // The connection has its own name so it never replaces the default connection. The inner
        // block destroys the db and query handles before removeDatabase drops the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-count"));
        db.setDatabaseName(QStringLiteral("Data.db"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT count(*) FROM PartsInfo")) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-count"));
    return count;
}

// The floor's insert of one row through SQLite's own interface: every field of the sheet bound to one
// statement prepared once, all rows in one transaction.
class FloorInsert
{
  public:
    // Builds "RowNo" plus one column per excelHeaderTitles entry, with one "?" for each. The floor
    // binds Titles index i at parameter i + 2, so values land in the right columns only while
    // excelHeaderTitles lists its fields in the order of Titles.
    FloorInsert()
    {
        QString columns = QStringLiteral("RowNo");
        QString marks = QStringLiteral("?");
        for (const ExcelTitle &title : excelHeaderTitles()) {
            columns += QStringLiteral(", ") + title.fieldName;
            marks += QStringLiteral(", ?");
        }
        const QString insert = QStringLiteral("INSERT INTO PartsInfo (%1) VALUES (%2)").arg(columns, marks);
        // "Data.db" is relative, so the caller's current folder decides which file is created and
        // filled.
        sqlite3_open("Data.db", &m_db);
        sqlite3_exec(m_db, workDBCreateTextExcel().toUtf8().constData(), nullptr, nullptr, nullptr);
        // The transaction opened here stays open across every insert and is committed only in the
        // destructor.
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, insert.toUtf8().constData(), -1, &m_insert, nullptr);
    }
    // The statement is finalized before the commit and the close. The rows become visible to
    // storedRowCount only once this destructor has run.
    ~FloorInsert()
    {
        sqlite3_finalize(m_insert);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }

    // The index is the zero-based field place, and SQLite numbers its parameters from 1, hence the
    // + 1.
    void bindRowNo(int index, int rowNo) { sqlite3_bind_int(m_insert, index + 1, rowNo); }
    // SQLITE_TRANSIENT makes SQLite copy the text at bind time, because the floor reuses one char
    // buffer for formatted numbers.
    void bindText(int index, const char *text) { sqlite3_bind_text(m_insert, index + 1, text, -1, SQLITE_TRANSIENT); }
    void bindNumber(int index, double number) { sqlite3_bind_double(m_insert, index + 1, number); }
    void bindNull(int index) { sqlite3_bind_null(m_insert, index + 1); }
    // The step inserts the row. The reset readies the same statement for the next row, and every
    // field is bound again before each step.
    void insert()
    {
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
    }

  private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};
} // namespace

// Writes the header and the rows as a JSON array to path + ".json". Then runs the Python writer on
// that file and path, waiting with no time limit. Success needs a normal exit with code 0 and the
// sheet at path. The JSON file is removed whether the writer succeeded or not.
bool writeBenchSheet(const QString &path, int rows)
{
    QJsonArray sheet;
    QJsonArray header;
    for (const char *title : Titles)
        header.append(QString::fromUtf8(title));
    sheet.append(header);
    // Row 7, for example, gives "P000007", "刹车片7", "04465-7", "#7" for stock and "#7.5" for 价格1.
    // Row 600 gives "#100.5" for 价格1, since 600 % 500 = 100.
    for (int row = 1; row <= rows; ++row) {
        const QString n = QString::number(row);
        const QStringList cells{QStringLiteral("P") + n.rightJustified(6, u'0'),
                                QStringLiteral("刹车片") + n,
                                QStringLiteral("04465-") + n,
                                QStringLiteral("04465-33471/") + n,
                                QStringLiteral("OE") + n,
                                QStringLiteral("凯美瑞 2.0 2012款"),
                                QStringLiteral("凯美瑞/锐志"),
                                QStringLiteral("丰田"),
                                QStringLiteral("广州"),
                                QStringLiteral("原厂"),
                                QStringLiteral("前轮"),
                                QStringLiteral("国标"),
                                QStringLiteral("套"),
                                QStringLiteral("#%1").arg(row % 97),
                                QStringLiteral("#%1.5").arg(row % 500),
                                QStringLiteral("#%1").arg(row % 300),
                                QStringLiteral("#%1.25").arg(row % 200),
                                QStringLiteral("#%1").arg(row % 100),
                                QStringLiteral("#%1.75").arg(row % 50)};
        sheet.append(QJsonArray::fromStringList(cells));
    }
    const QString description = path + QStringLiteral(".json");
    QFile out(description);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(QJsonArray{sheet}).toJson(QJsonDocument::Compact));
    out.close();
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VANTREL_XLS_WRITER), description, path});
    const bool written = writer.waitForFinished(-1) && writer.exitStatus() == QProcess::NormalExit &&
                         writer.exitCode() == 0 && QFile::exists(path);
    QFile::remove(description);
    return written;
}

// Makes the form's load run unattended: message boxes are recorded and answered Ok, and the file
// dialog returns the sheet. Any shown message, or a grid or table count other than rows, fails the
// case.
int runExcelProject(const QString &sheet, int rows)
{
    QTemporaryDir dir;
    // The run's temporary folder is both the current folder and the program folder. That way
    // storedRowCount's relative "Data.db" reaches the work database the form just filled.
    QDir::setCurrent(dir.path());
    // The work database lies in the program folder: a fresh one for every run.
    overrideProgramFolder(dir.path());
    QStringList shown;
    setMessageBoxHook([&shown](const MessageBoxCall &call) {
        shown << call.text;
        return MessageAnswer::Ok;
    });
    setFileDialogHook([&sheet](const FileDialogCall &) { return sheet; });
    double ms = 0;
    qint64 peakKib = 0;
    int gridRows = 0;
    {
        // The session and the form live in this block, so they are gone before storedRowCount
        // opens Data.db.
        Session session;
        ExcelSearchForm form(session);
        QAction *load = form.findChild<QAction *>(QStringLiteral("actLoadExcel"));
        // The measurement spans the trigger until the busy window is gone: the reading, the
        // storing and the filling of the grid.
        Measure measure;
        load->trigger();
        // The load runs off the GUI thread: it has ended when the form takes input again.
        while (BusyWindow::isBusy(&form))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        measure.stop(ms, peakKib);
        gridRows = form.findChild<PartsGrid *>(QStringLiteral("partsView"))->rowCount();
    }
    const int stored = storedRowCount();
    if (!shown.isEmpty() || gridRows != rows || stored != rows) {
        std::fprintf(stderr, "excel load: %d rows in the grid, %d stored, messages: %s\n", gridRows, stored,
                     shown.join(QStringLiteral(" / ")).toUtf8().constData());
        return 1;
    }
    printCaseResult(ms, peakKib);
    return 0;
}

// Times the reader's read alone. Then, in a second measurement, every cell is converted to text as
// the load does. The note carries that second time with three decimals and the total character
// count, for example "41.250 2140000".
int runExcelRead(const QString &sheet)
{
    XlsSheetReader reader;
    reader.fileName = sheet;
    // The user's decimal separator is used so the number cells convert to text as they do in the
    // load.
    reader.decimalSeparator = userDecimalSeparator();
    double ms = 0;
    qint64 peakKib = 0;
    {
        Measure measure;
        const Outcome read = reader.read();
        measure.stop(ms, peakKib);
        if (!read.goesOn()) {
            std::fprintf(stderr, "excel read: %s\n", read.text().toUtf8().constData());
            return 1;
        }
    }
    // Every cell taken once more, as the load takes them: the reader's share of the load's loop.
    double cellsMs = 0;
    qint64 cellsPeakKib = 0;
    qsizetype characters = 0;
    {
        const XlsSheet &sheet = *reader.sheet(0).value();
        Measure measure;
        // lastRow and lastCol are inclusive bounds, hence <=.
        for (int row = sheet.firstRow(); row <= sheet.lastRow(); ++row)
            for (int col = sheet.firstCol(); col <= sheet.lastCol(); ++col)
                characters += sheet.asString(row, col).size();
        measure.stop(cellsMs, cellsPeakKib);
    }
    printCaseResult(ms, peakKib, QStringLiteral("%1 %2").arg(cellsMs, 0, 'f', 3).arg(characters));
    return 0;
}

// The same load done directly: FreeXL reads the first worksheet's cells one by one, and
// FloorInsert stores them in one transaction. The time covers opening, reading, inserting,
// committing and closing. It then checks the insert count and the stored count against rows.
int runExcelFloor(const QString &sheet, int rows)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    double ms = 0;
    qint64 peakKib = 0;
    int inserted = 0;
    {
        Measure measure;
        const void *book = nullptr;
        unsigned int sheetRows = 0;
        unsigned short sheetCols = 0;
        if (freexl_open(sheet.toUtf8().constData(), &book) != FREEXL_OK ||
            freexl_select_active_worksheet(book, 0) != FREEXL_OK ||
            freexl_worksheet_dimensions(book, &sheetRows, &sheetCols) != FREEXL_OK) {
            std::fprintf(stderr, "excel floor: cannot read %s\n", sheet.toUtf8().constData());
            return 1;
        }
        // columnOf maps each title index to its sheet column, or -1 when row 0 has no header cell
        // with that exact UTF-8 text. If a title appears twice, the later column wins.
        std::vector<int> columnOf(TitleCount, -1);
        for (unsigned short col = 0; col < sheetCols; ++col) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(book, 0, col, &cell) != FREEXL_OK ||
                (cell.type != FREEXL_CELL_TEXT && cell.type != FREEXL_CELL_SST_TEXT))
                continue;
            for (int title = 0; title < TitleCount; ++title)
                if (std::strcmp(cell.value.text_value, Titles[title]) == 0)
                    columnOf[title] = col;
        }
        {
            // The inner block makes FloorInsert commit and close before freexl_close and
            // measure.stop, so the commit is inside the timed span.
            FloorInsert insert;
            char number[32];
            // Row 0 is the header. A sheet of 20001 rows gives 20000 inserts, with RowNo running
            // from 1 to 20000.
            for (unsigned int row = 1; row < sheetRows; ++row) {
                insert.bindRowNo(0, int(row));
                for (int title = 0; title < TitleCount; ++title) {
                    FreeXL_CellValue cell{};
                    cell.type = FREEXL_CELL_NULL;
                    if (columnOf[title] >= 0)
                        freexl_get_cell_value(book, row, (unsigned short)columnOf[title], &cell);
                    const bool isNumber = title >= FirstNumberTitle;
                    switch (cell.type) {
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT: insert.bindText(title + 1, cell.value.text_value); break;
                    case FREEXL_CELL_INT:
                    // Number fields get the double itself. Text fields get it printed with %.15g,
                    // so 4465.0 becomes "4465" and 0.1 becomes "0.1".
                    case FREEXL_CELL_DOUBLE: {
                        const double value =
                            cell.type == FREEXL_CELL_INT ? double(cell.value.int_value) : cell.value.double_value;
                        if (isNumber) {
                            insert.bindNumber(title + 1, value);
                        } else {
                            std::snprintf(number, sizeof number, "%.15g", value);
                            insert.bindText(title + 1, number);
                        }
                        break;
                    }
                    // Empty or other cells: a number field whose column exists gets NULL, and one
                    // whose column is missing gets 0. A text field gets "" in either case.
                    default:
                        if (columnOf[title] >= 0 && isNumber)
                            insert.bindNull(title + 1);
                        else if (isNumber)
                            insert.bindNumber(title + 1, 0);
                        else
                            insert.bindText(title + 1, "");
                    }
                }
                insert.insert();
                ++inserted;
            }
        }
        freexl_close(book);
        measure.stop(ms, peakKib);
    }
    // Both counts must match: the steps run and the rows committed in Data.db.
    if (inserted != rows || storedRowCount() != rows) {
        std::fprintf(stderr, "excel floor: %d rows inserted, %d expected\n", inserted, rows);
        return 1;
    }
    printCaseResult(ms, peakKib);
    return 0;
}
