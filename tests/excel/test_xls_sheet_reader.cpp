// The .xls reader: each kind of cell as the text a dealer sees, the used range of a sheet, and the errors
// of files that cannot be read.

#include "XlsFixture.h"

#include "platform/xls/XlsSheetReader.h"
#include "platform/xls/reader/XlsAnswer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

extern char **environ;

namespace
{
// Reads a workbook of data/ (or at an absolute path) with reader; the names of its sheets.
QStringList readDataWorkbook(XlsSheetReader &reader, const QString &file)
{
    reader.fileName = QDir::isAbsolutePath(file) ? file : xlsDataFile(file);
    if (const Outcome read = reader.read(); !read.goesOn())
        return {QStringLiteral("not read: ") + read.text()};
    QStringList names;
    for (int index = 0; index < reader.sheetCount(); ++index)
        names << reader.sheet(index).value()->name;
    return names;
}

// One run of the reader program on a file, as the reader starts it, with what only the system sees.
struct ReaderRun {
    QByteArray answer;
    QByteArray errors;
    bool exitedNormally = false;
    long peakMemoryKb = 0;
    qint64 elapsedMs = 0;
};

// Runs the reader program directly: its peak memory is then its own, not that of this test's other
// children. extraEnvironment is added to this process's environment.
ReaderRun runReaderDirectly(const QString &fileName, const QByteArray &extraEnvironment = {})
{
    ReaderRun run;
    const QByteArray program =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/VantrelXlsReader")).toLocal8Bit();
    const QByteArray file = fileName.toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "answer.bin", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QList<char *> environment;
    for (char **variable = environ; *variable; ++variable)
        environment.append(*variable);
    QByteArray extra = extraEnvironment;
    if (!extra.isEmpty())
        environment.append(extra.data());
    environment.append(nullptr);
    char *const arguments[] = {const_cast<char *>(program.constData()), const_cast<char *>(file.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.constData(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    // The reader's own processor limit and the test's time limit end a reader that never does.
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.elapsedMs = timer.elapsed();
    run.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMemoryKb = usage.ru_maxrss;
    QFile answer(QStringLiteral("answer.bin"));
    QFile errors(QStringLiteral("errors.txt"));
    if (answer.open(QIODevice::ReadOnly))
        run.answer = answer.readAll();
    if (errors.open(QIODevice::ReadOnly))
        run.errors = errors.readAll();
    return run;
}

// A sheet's cells from A1 to the end of its used range, a row each, without the empty cells that end a row.
SheetLayout shownCells(const XlsSheet &sheet)
{
    SheetLayout rows;
    for (int row = 0; row <= sheet.lastRow(); ++row) {
        QStringList cells;
        for (int col = 0; col <= sheet.lastCol(); ++col)
            cells << sheet.asString(row, col);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows << cells;
    }
    return rows;
}

// The text of a row of libreoffice-long-strings.xls, as data/make_fixtures.py gives it to LibreOffice.
QString longText(int row)
{
    if (row % 3 == 2)
        return QStringLiteral("配件%1：").arg(row) + QStringLiteral("前轮刹车片总成").repeated(row % 7 + 6);
    return QStringLiteral("Part %1: ").arg(row) + QStringLiteral("front brake pad assembly ").repeated(row % 5 + 2);
}

} // namespace

class TestXlsSheetReader : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void cellText_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exists");

        const QChar point = QLatin1Char('.');
        QTest::newRow("integer") << "#12" << point << "12" << true;
        QTest::newRow("integral double") << "#12.0" << point << "12" << true;
        QTest::newRow("decimal") << "#12.5" << point << "12.5" << true;
        QTest::newRow("shortest decimal") << "#0.1" << point << "0.1" << true;
        QTest::newRow("negative") << "#-3" << point << "-3" << true;
        QTest::newRow("many digits") << "#1234567.891" << point << "1234567.891" << true;
        QTest::newRow("large integer") << "#12345678901" << point << "12345678901" << true;
        QTest::newRow("regional separator") << "#12.5" << QChar(u',') << "12,5" << true;
        QTest::newRow("chinese text") << "配件编码" << point << "配件编码" << true;
        QTest::newRow("text kept untrimmed") << " OE号 " << point << " OE号 " << true;
        QTest::newRow("number as text") << "'#007" << point << "#007" << true;
        QTest::newRow("date") << "@2024-03-05" << point << "2024-03-05" << true;
        QTest::newRow("boolean") << "?TRUE" << point << "TRUE" << true;
        QTest::newRow("formula saved without a value") << "=1+2" << point << "" << true;
        QTest::newRow("formula number") << "=C1*1.2|#14.4" << point << "14.4" << true;
        QTest::newRow("formula number, regional separator") << "=1/4|#0.25" << QChar(u',') << "0,25" << true;
        QTest::newRow("formula integral number") << "=2*3|#6" << point << "6" << true;
        QTest::newRow("formula text") << "=A1&\"编码\"|配件编码" << point << "配件编码" << true;
        QTest::newRow("formula text that looks like a number") << "=\"007\"|'#007" << point << "#007" << true;
        QTest::newRow("formula empty text") << "=\"\"|" << point << "" << true;
        QTest::newRow("formula true") << "=1>0|?TRUE" << point << "TRUE" << true;
        QTest::newRow("formula false") << "=1<0|?FALSE" << point << "FALSE" << true;
        QTest::newRow("formula error #DIV/0!") << "=1/0|!#DIV/0!" << point << "#DIV/0!" << true;
        for (const char *error : {"#N/A", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!"})
            QTest::newRow(qPrintable(QStringLiteral("formula error ") + error))
                << QStringLiteral("=A1|!") + error << point << QString::fromLatin1(error) << true;
        // Longer than one record: the text goes on in CONTINUE records, the second one switching width.
        const QString longText = QString(3000, u'a') + QString(4000, u'配') + QString(2000, u'b');
        QTest::newRow("formula long text") << "=A1|" + longText << point << longText << true;
    }
    void cellText()
    {
        QFETCH(QString, cell);
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(bool, exists);

        QVERIFY(writeXls(QStringLiteral("cells.xls"), {{{QStringLiteral("A"), cell}}}));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("cells.xls");
        reader.decimalSeparator = separator;
        QVERIFY(reader.read().goesOn());
        const XlsSheet &sheet = *reader.sheet(0).value();
        QCOMPARE(sheet.asString(0, 1), text);
        QCOMPARE(sheet.cellExists(0, 1), exists);
        QCOMPARE(sheet.asString(0, 0), QStringLiteral("A"));
    }

    // A number cell, a formula's saved number among them, gives its number as well as its text; every other
    // cell only a text, however much it looks like a number.
    void cellNumber_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QVariant>("number"); // invalid: none

        QTest::newRow("integer") << "#12" << QVariant(12.0);
        QTest::newRow("decimal") << "#-12.5" << QVariant(-12.5);
        QTest::newRow("formula number") << "=C1*1.2|#14.4" << QVariant(14.4);
        QTest::newRow("number as text") << "'#007" << QVariant();
        QTest::newRow("text of digits") << "12.5" << QVariant();
        QTest::newRow("date") << "@2024-03-05" << QVariant();
        QTest::newRow("boolean") << "?TRUE" << QVariant();
        QTest::newRow("formula error") << "=1/0|!#DIV/0!" << QVariant();
        QTest::newRow("no cell") << "" << QVariant();
    }
    void cellNumber()
    {
        QFETCH(QString, cell);
        QFETCH(QVariant, number);

        QVERIFY(writeXls(QStringLiteral("cells.xls"), {{{QStringLiteral("A"), cell}}}));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("cells.xls");
        QVERIFY(reader.read().goesOn());
        const std::optional<double> read = reader.sheet(0).value()->number(0, 1);
        QCOMPARE(read.has_value(), number.isValid());
        if (read)
            QCOMPARE(*read, number.toDouble());
        QVERIFY(!reader.sheet(0).value()->number(0, 0));
    }

    // The number formats not worth a sheet each: fractions far from 1, whole numbers beyond 15 digits.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("small fraction") << 1e-7 << "0.0000001";
        QTest::newRow("negative fraction") << -0.5 << "-0.5";
        QTest::newRow("fraction of many digits") << 123456789.123 << "123456789.123";
        QTest::newRow("not exactly a tenth") << 0.30000000000000004 << "0.30000000000000004";
        QTest::newRow("smallest above zero") << 5e-324 << "0." + QString(323, u'0') + "5";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("whole of 15 digits") << -999999999999999.0 << "-999999999999999";
        QTest::newRow("whole beyond 15 digits") << 1e20 << "100000000000000000000";
        QTest::newRow("whole at the edge of exact") << 9007199254740993.0 << "9007199254740992";
        QTest::newRow("not a number") << std::nan("") << "";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(xlsNumberText(value), text);
    }

    void usedRange_data()
    {
        QTest::addColumn<SheetLayout>("sheet");
        QTest::addColumn<QList<int>>("range"); // first row, last row, first column, last column

        QTest::newRow("from A1") << SheetLayout{{"a", "b"}, {"c"}} << QList<int>{0, 1, 0, 1};
        QTest::newRow("rows and a column empty before it")
            << SheetLayout{{}, {}, {"", "配件编码", "", "库存"}, {"", "P1"}} << QList<int>{2, 3, 1, 3};
        QTest::newRow("empty rows inside") << SheetLayout{{"a"}, {}, {}, {"#1"}} << QList<int>{0, 3, 0, 0};
    }
    void usedRange()
    {
        QFETCH(SheetLayout, sheet);
        QFETCH(QList<int>, range);

        QVERIFY(writeXls(QStringLiteral("range.xls"), {sheet, {{"second sheet"}}}));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("range.xls");
        QVERIFY(reader.read().goesOn());
        QCOMPARE(reader.sheetCount(), 2);
        const XlsSheet &first = *reader.sheet(0).value();
        QCOMPARE((QList<int>{first.firstRow(), first.lastRow(), first.firstCol(), first.lastCol()}), range);
        QVERIFY(!first.isEmpty());
        QVERIFY(!first.cellExists(range.at(1) + 1, range.at(2)));
        QCOMPARE(first.asString(-1, 0), QString());
        // Every place reads back, the gaps as missing cells.
        for (int row = 0; row < sheet.size(); ++row) {
            for (int col = 0; col <= range.at(3) + 1; ++col) {
                const QString cell = sheet.at(row).value(col);
                QCOMPARE(first.cellExists(row, col), !cell.isEmpty());
                QCOMPARE(first.asString(row, col), cell.startsWith(u'#') ? cell.mid(1) : cell);
            }
        }
        QCOMPARE(reader.sheet(1).value()->asString(0, 0), QStringLiteral("second sheet"));
        QCOMPARE(reader.sheet(2).outcome(), Outcome::defaultError(QStringLiteral("Excel文件中没有第3个工作表。")));
    }

    // Workbooks saved by other programs, Excel 5.0/95 and 97 alike: each value once as a plain cell (column
    // B) and once as the value of a formula (column C), both read alike: dates as dates in either count of
    // days, errors as their texts.
    void otherProgramsWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("cells"); // rows from the first, of column B and C alike

        const QStringList gnumeric{"Größe",
                                   "12.5",
                                   "42",
                                   "TRUE",
                                   "#DIV/0!",
                                   "#N/A",
                                   "#VALUE!",
                                   "#REF!",
                                   "#NAME?",
                                   "#NUM!",
                                   "#NULL!",
                                   "2024-03-05",
                                   "2024-03-05 18:00:00",
                                   "07:12:00",
                                   "2024-03-05",
                                   "1900-02-29",
                                   "2024-03-05"};
        QTest::newRow("Gnumeric, Excel 5.0/95") << "gnumeric-biff7.xls" << gnumeric;
        QTest::newRow("Gnumeric, Excel 97") << "gnumeric-biff8.xls" << gnumeric;
        // A boolean of LibreOffice is a number; errors come from formulas there, square roots of negative
        // numbers give #VALUE!.
        const QStringList libreOffice{"Größe",
                                      "12.5",
                                      "42",
                                      "1",
                                      "#DIV/0!",
                                      "#N/A",
                                      "#VALUE!",
                                      "#VALUE!",
                                      "#NAME?",
                                      "2024-03-05",
                                      "2024-03-05 18:00:00",
                                      "07:12:00"};
        QTest::newRow("LibreOffice, Excel 97") << "libreoffice-97.xls" << libreOffice;
        QTest::newRow("LibreOffice, days counted from 1904") << "libreoffice-1904.xls" << libreOffice;
    }
    void otherProgramsWorkbooks()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, cells);

        XlsSheetReader reader;
        QCOMPARE(readDataWorkbook(reader, file), (QStringList{"Cells", "Second"}));
        const XlsSheet &sheet = *reader.sheet(0).value();
        QCOMPARE(sheet.lastRow(), cells.size() - 1);
        for (int row = 0; row < cells.size(); ++row) {
            const QString where = QStringLiteral("row %1: %2").arg(row + 1).arg(sheet.asString(row, 0));
            QVERIFY2(sheet.asString(row, 1) == cells.at(row), qPrintable(where + " " + sheet.asString(row, 1)));
            QVERIFY2(sheet.asString(row, 2) == cells.at(row), qPrintable(where + " " + sheet.asString(row, 2)));
        }
        QCOMPARE(reader.sheet(1).value()->asString(0, 0), QStringLiteral("second sheet"));
    }

    // Excel 5.0/95 workbooks in each code page: the sheet name, the texts, a rich text (the first text
    // again) and a formula's text (the last text again) read whole. The Vietnamese and Hebrew code pages
    // once lost each text's last letter to the next text.
    void codePages_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("1250") << 1250 << "Díly" << QStringList{"Brzdové destičky", "Řetěz"};
        QTest::newRow("1251") << 1251 << "Запчасти" << QStringList{"Тормозные колодки", "Фильтр"};
        QTest::newRow("1252") << 1252 << "Teile" << QStringList{"Bremsbeläge", "Größe"};
        QTest::newRow("1253") << 1253 << "Ανταλλακτικά" << QStringList{"Τακάκια", "Φίλτρο"};
        QTest::newRow("1254") << 1254 << "Parçalar" << QStringList{"Fren balatası", "Yağ filtresi"};
        QTest::newRow("1255") << 1255 << "חלקים" << QStringList{"רפידות בלמים", "מסנן"};
        QTest::newRow("1256") << 1256 << "قطع" << QStringList{"فحمات الفرامل", "فلتر"};
        QTest::newRow("1257") << 1257 << "Dalys" << QStringList{"Stabdžių trinkelės", "Filtras"};
        QTest::newRow("1258") << 1258 << "Phụ tùng" << QStringList{"Má phanh", "Lọc dầu", "ô tô"};
        QTest::newRow("874") << 874 << "อะไหล่" << QStringList{"ผ้าเบรก", "กรอง"};
        QTest::newRow("932") << 932 << "部品" << QStringList{"ブレーキパッド", "ﾌｨﾙﾀｰ"};
        QTest::newRow("936") << 936 << "配件" << QStringList{"刹车片", "机油滤清器"};
        QTest::newRow("949") << 949 << "부품" << QStringList{"브레이크 패드", "필터"};
        QTest::newRow("950") << 950 << "零件" << QStringList{"煞車來令片", "機油濾清器"};
    }
    void codePages()
    {
        QFETCH(int, codePage);
        QFETCH(QString, sheetName);
        QFETCH(QStringList, texts);

        XlsSheetReader reader;
        QCOMPARE(readDataWorkbook(reader, QStringLiteral("codepage-%1.xls").arg(codePage)), QStringList{sheetName});
        const XlsSheet &sheet = *reader.sheet(0).value();
        QStringList read;
        for (int row = 0; row <= sheet.lastRow(); ++row)
            read << sheet.asString(row, 0);
        QCOMPARE(read, texts + QStringList({texts.first(), texts.last()}));
    }

    // Excel 5.0/95 numbers in each record kind, plain and formatted as dates.
    void excel95Numbers()
    {
        XlsSheetReader reader;
        QCOMPARE(readDataWorkbook(reader, QStringLiteral("numbers-biff5.xls")), QStringList{"Numbers"});
        const XlsSheet &sheet = *reader.sheet(0).value();
        QStringList read;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                read << sheet.asString(row, col);
        QCOMPARE(read, (QStringList{"42", "12.34", "0.5", "0.005",              // RK
                                    "42", "12.34", "2024-03-05", "2024-03-05",  // MULRK
                                    "-3.25", "2024-03-05", "2024-03-05", ""})); // NUMBER
    }

    // Numbers in date and time formats read as Excel shows them: a date from Excel's day 0 ("1900-01-00")
    // to 9999-12-31, 2100 no leap year, a time below a day as the time; a value Excel shows as "#####"
    // (below day 0, past the last day) as its number.
    void datesAsExcelShows()
    {
        QVERIFY(writeDamagedXls(QStringLiteral("dates.xls"), QStringLiteral("dates-beyond-excel")));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("dates.xls");
        QVERIFY(reader.read().goesOn());
        const XlsSheet &sheet = *reader.sheet(0).value();
        QStringList read;
        for (int col = 0; col <= sheet.lastCol(); ++col)
            read << sheet.asString(0, col);
        QCOMPARE(read, (QStringList{"-1", "1900-01-00", "07:12:00", "2958466", "2100-03-01", "-0.25",
                                    "1900-01-00 12:00:00", "9999-12-31"}));
    }

    // A chart sheet and a macro sheet before the worksheet: only the worksheet is a sheet. The list of
    // sheets may say wrongly where a sheet starts, and a chart may lack a size record: the sheets are then
    // found in the order of the list.
    void onlyWorksheets_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind"); // of write_xls.py --damaged, instead of the file
        QTest::newRow("Excel 5.0/95") << "chart-first-biff5.xls"
                                      << "";
        QTest::newRow("Excel 97") << "chart-first-biff8.xls"
                                  << "";
        QTest::newRow("list places the chart past the stream") << ""
                                                               << "sheet-elsewhere";
        QTest::newRow("chart without a size record") << ""
                                                     << "chart-without-size";
    }
    void onlyWorksheets()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);

        XlsSheetReader reader;
        if (!kind.isEmpty()) {
            QVERIFY(writeDamagedXls(QStringLiteral("listed.xls"), kind));
            file = QDir::current().filePath(QStringLiteral("listed.xls"));
        }
        QCOMPARE(readDataWorkbook(reader, file), QStringList{"配件"});
        const XlsSheet &sheet = *reader.sheet(0).value();
        QCOMPARE((QStringList{sheet.asString(0, 0), sheet.asString(0, 1), sheet.asString(1, 0), sheet.asString(1, 1)}),
                 (QStringList{"配件编码", "库存", "P1", "5"}));
    }

    // Workbooks of real writers and small ones, laid out in ways nothing is wrong with, each read as
    // LibreOffice reads it (data/make_fixtures.py --cells): the names of its sheets in tab order, hidden
    // ones too, and every sheet's cells. A number reads as the shortest text of its double, so equal texts
    // are equal numbers; dates and times read in the reader's forms.
    void layoutsOfWriters_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("sheetNames");
        QTest::addColumn<QList<SheetLayout>>("sheets"); // rows from A1, without the empty cells that end a row

        const auto number = [](double value) { return xlsNumberText(value); };
        const SheetLayout parts{{"配件编码", "配件名称", "配件品牌", "库存", "价格1", "日期"},
                                {"P1", "刹车片", "博世", number(5), number(12.5), "2024-03-05"},
                                {"P2", "机油滤清器", "马勒", number(0), number(8.25), "2024-03-05 18:00:00"},
                                {"P3", "火花塞", "博世", number(12), number(0.1), "07:12:00"}};
        QTest::newRow("chart in a worksheet")
            << "libreoffice-chart.xls" << QStringList{"配件"} << QList<SheetLayout>{parts};
        // The pivot table's records stand in the sheet it is on, its cells beside the parts.
        SheetLayout pivot = parts;
        pivot[0] += QStringList{"", "Filter"};
        pivot[2] += QStringList{"", "配件品牌", "Sum - 库存"};
        pivot[3] += QStringList{"", "博世", number(17)};
        pivot << QStringList{"", "", "", "", "", "", "", "马勒", number(0)}
              << QStringList{"", "", "", "", "", "", "", "Total Result", number(17)};
        QTest::newRow("pivot table in a worksheet")
            << "libreoffice-pivot.xls" << QStringList{"配件"} << QList<SheetLayout>{pivot};
        QTest::newRow("second sheet hidden")
            << "libreoffice-hidden-second.xls" << QStringList{"配件", "Hidden", "Third"}
            << QList<SheetLayout>{parts, {{"hidden sheet", number(2)}}, {{"third sheet", number(3)}}};
        // The first sheet is the first in tab order, hidden or not.
        QTest::newRow("first sheet hidden") << "libreoffice-hidden-first.xls" << QStringList{"配件", "Visible"}
                                            << QList<SheetLayout>{parts, {{"visible sheet", number(2)}}};
        SheetLayout longTexts;
        for (int row = 0; row < 600; ++row)
            longTexts << QStringList{longText(row), number(row)};
        QTest::newRow("shared strings split inside their characters")
            << "libreoffice-long-strings.xls" << QStringList{"Strings"} << QList<SheetLayout>{longTexts};
        // No code page (texts in 1252 then), no window, no sheet size, no cell formats.
        QTest::newRow("Excel 95 of a small writer")
            << "minimal-biff5.xls" << QStringList{"Sheet1"}
            << QList<SheetLayout>{{{"Part", "Stock", "Größe"}, {"P1", number(42), number(12.5)}}};
        // A CONTINUE record right after a string's characters goes on with no width flag.
        QTest::newRow("shared strings split before the next string")
            << "sst-split-before-string.xls" << QStringList{"配件"}
            << QList<SheetLayout>{{{"配件编码", number(0.5)},
                                   {"P1", number(1.5)},
                                   {"刹车片", number(2.5)},
                                   {"机油滤清器", number(3.5)}}};
        QTest::newRow("shared strings split before formatting runs")
            << "sst-split-before-runs.xls" << QStringList{"配件"}
            << QList<SheetLayout>{{{"配件编码", number(0.5)}, {"刹车片前", number(1.5)}, {"P1", number(2.5)}}};
        QTest::newRow("shared strings split before phonetic data")
            << "sst-split-before-phonetic.xls" << QStringList{"配件"}
            << QList<SheetLayout>{{{"配件编码", number(0.5)}, {"部品", number(1.5)}, {"P1", number(2.5)}}};
        QTest::newRow("shared string of no characters")
            << "sst-empty-string.xls" << QStringList{"配件"}
            << QList<SheetLayout>{{{"配件编码", number(0.5)}, {"", number(1.5)}, {"P1", number(2.5)}}};
    }
    void layoutsOfWriters()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, sheetNames);
        QFETCH(QList<SheetLayout>, sheets);

        XlsSheetReader reader;
        reader.fileName = xlsDataFile(file);
        const Outcome read = reader.read();
        QVERIFY2(read.goesOn(), qPrintable(read.text()));
        QStringList names;
        for (int index = 0; index < reader.sheetCount(); ++index)
            names << reader.sheet(index).value()->name;
        QCOMPARE(names, sheetNames);
        for (int index = 0; index < sheets.size(); ++index) {
            const SheetLayout shown = shownCells(*reader.sheet(index).value());
            QCOMPARE(shown.size(), sheets.at(index).size());
            for (int row = 0; row < shown.size(); ++row)
                QVERIFY2(shown.at(row) == sheets.at(index).at(row),
                         qPrintable(QStringLiteral("sheet %1, row %2: ").arg(index).arg(row + 1) +
                                    shown.at(row).join(QStringLiteral(" | "))));
        }
    }

    void tooOldFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Excel 2.1") << "excel2.xls";
        QTest::newRow("Excel 3.0") << "excel3.xls";
        QTest::newRow("Excel 4.0") << "excel4.xls";
    }
    void tooOldFiles()
    {
        QFETCH(QString, file);

        QFile::remove(QStringLiteral("old.xls"));
        QVERIFY(QFile::copy(xlsDataFile(file), QStringLiteral("old.xls")));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("old.xls");
        QCOMPARE(reader.read(), Outcome::defaultError(QStringLiteral(
                                    "无法读取Excel文件“old.xls”：这是Excel 4.0或更早版本的文件，请在Excel中"
                                    "另存为Excel 97-2003工作簿（.xls）后再加载。")));
        QCOMPARE(reader.sheetCount(), 0);
    }

    void emptySheet()
    {
        QVERIFY(writeXls(QStringLiteral("empty.xls"), {SheetLayout{}}));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("empty.xls");
        QVERIFY(reader.read().goesOn());
        QVERIFY(reader.sheet(0).value()->isEmpty());
        QVERIFY(reader.sheet(0).value()->lastRow() < reader.sheet(0).value()->firstRow());
    }

    void errors_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content"); // written first when not empty
        QTest::addColumn<QString>("message");

        QTest::newRow("missing file") << "missing.xls" << QByteArray() << "找不到Excel文件：missing.xls";
        QTest::newRow("text file") << "notes.xls" << QByteArray("配件编码,配件名称\nP1,刹车片\n")
                                   << "无法读取Excel文件“notes.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏";
        QTest::newRow("zip (xlsx) file")
            << "book.xls" << QByteArray("PK\x03\x04 not really a workbook")
            << "无法读取Excel文件“book.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏";
        QTest::newRow("no name") << "" << QByteArray() << "没有指定要读取的Excel文件。";
    }
    void errors()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);

        if (!content.isEmpty()) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        XlsSheetReader reader;
        reader.fileName = fileName;
        const Outcome read = reader.read();
        QCOMPARE(read.kind(), Outcome::Kind::DefaultError);
        QVERIFY2(read.text().startsWith(message), qPrintable(read.text()));
        QCOMPARE(reader.sheetCount(), 0);
        QCOMPARE(reader.sheet(0).outcome(), Outcome::defaultError(QStringLiteral("Excel文件中没有第1个工作表。")));
    }

    // Each file is damaged where a parser reads past its buffers, allocates gigabytes or loops: each is a
    // file that cannot be read, and the reader goes on to the next file.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        const QString unreadable =
            QStringLiteral("无法读取Excel文件“damaged.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏。");
        for (const char *kind : {"truncated", "huge-dimension", "directory-name", "shared-string", "record-length",
                                 "number-nan", "cell-in-globals", "repeated-dimension", "endless-chain"})
            QTest::newRow(kind) << kind << unreadable;
        // Excel 5.0/95 cell records cut short: the library read past them (a 6-byte number as 9.7e-308).
        for (const char *kind : {"biff5-short-number", "biff5-short-rk", "biff5-short-label", "biff5-short-rich-text",
                                 "biff5-short-boolerr", "biff5-short-formula", "biff5-misfit-mulrk",
                                 "biff5-shared-string", "biff5-short-formula-text"})
            QTest::newRow(kind) << kind << unreadable;
        // Containers that cannot be trusted: two workbook streams whose names differ in letter case only (the
        // format takes them for one), a directory chained through far more sectors than the file has.
        for (const char *kind : {"workbook-twice", "huge-directory"})
            QTest::newRow(kind) << kind << unreadable;
        // A packed number or a formula's number that is none (an empty price to the dealer), a number format
        // whose text runs 128 KB past its record, a substream nested in the sheet that never ends (the sheet's
        // cells inside it), an Excel 95 text that runs past its record (leftover bytes read as text).
        for (const char *kind : {"packed-number-none", "formula-number-none", "format-cut-short", "nested-number-none",
                                 "biff5-text-cut-short"})
            QTest::newRow(kind) << kind << unreadable;
        // No converter knows the code page of this Excel 95 workbook: its texts are not guessed at.
        // A bare worksheet without the workbook's globals that list it.
        QTest::newRow("no-globals") << "no-globals"
                                    << QStringLiteral(
                                           "无法读取Excel文件“damaged.xls”：它不是Excel 97-2003工作簿（.xls），或"
                                           "文件已损坏（错误代码 %1）。")
                                           .arg(XlsAnswer::NoWorkbook);
        QTest::newRow("unknown-code-page")
            << "unknown-code-page"
            << QStringLiteral(
                   "无法读取Excel文件“damaged.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏（错误代码 "
                   "%1）。")
                   .arg(XlsAnswer::UnknownCodePage);
        QTest::newRow("password") << "password"
                                  << "Excel文件“damaged.xls”设置了密码保护，无法读取。";
    }
    void damagedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);

        QVERIFY(writeDamagedXls(QStringLiteral("damaged.xls"), kind));
        QVERIFY(writeXls(QStringLiteral("good.xls"), {{{"配件编码"}, {"P1"}}}));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("good.xls");
        QVERIFY(reader.read().goesOn());
        reader.fileName = QStringLiteral("damaged.xls");
        QCOMPARE(reader.read(), Outcome::defaultError(message));
        QCOMPARE(reader.sheetCount(), 0);
        reader.fileName = QStringLiteral("good.xls");
        QVERIFY(reader.read().goesOn());
        QCOMPARE(reader.sheet(0).value()->asString(1, 0), QStringLiteral("P1"));
    }

    // Files laid out as real writers lay them out, each read whole: the workbook stream, and only it, is
    // what the library reads, whatever else the file holds and however it ends.
    void containerLayouts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<SheetLayout>("cells"); // the first rows of the first sheet
        QTest::addColumn<int>("lastRow");

        const SheetLayout parts{{"配件编码", "配件名称", "库存", "价格1"},
                                {"P1", "刹车片", "#5", "#12.5"},
                                {"P2", "机油滤清器", "#0", "#8"}};
        // Summary information, a macro project and an embedded workbook stand before it.
        QTest::newRow("workbook behind other streams") << "behind-other-streams" << parts << 2;
        // The "Book" after it holds a number that is none: the walk takes "WORKBOOK", and so does the library.
        QTest::newRow("two workbook streams") << "two-workbooks" << parts << 2;
        QTest::newRow("file ends inside a sector") << "unpadded" << parts << 299;
        QTest::newRow("bytes after the last sector") << "trailing-bytes" << parts << 2;
        QTest::newRow("bare workbook stream") << "raw-stream" << parts << 2;
        // The library is given the substreams the walk read, not the cells that follow them.
        QTest::newRow("record after the last substream") << "after-last-substream" << parts << 2;
        const SheetLayout excel95{{"Part", "Stock"}, {"P1", "#12.5"}};
        QTest::newRow("Excel 95 workbook") << "biff5-book" << excel95 << 1;
        QTest::newRow("bare Excel 95 workbook stream") << "raw-biff5" << excel95 << 1;
        // A sheet whose size record claims 65536 rows of 256 columns for three rows of cells.
        QTest::newRow("sheet size larger than its cells") << "sheet-size-claimed" << parts << 2;
        // An empty size record of Excel 2.1 in an Excel 97 sheet, which no later version reads.
        QTest::newRow("size record of Excel 2.1") << "old-size-record" << parts << 2;
        // The list's word counts where the sheet's own start record names a kind Excel does not have.
        QTest::newRow("worksheet of an unknown kind") << "worksheet-of-odd-kind" << parts << 2;
    }
    void containerLayouts()
    {
        QFETCH(QString, kind);
        QFETCH(SheetLayout, cells);
        QFETCH(int, lastRow);

        QVERIFY(writeDamagedXls(QStringLiteral("layout.xls"), kind));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("layout.xls");
        const Outcome read = reader.read();
        QVERIFY2(read.goesOn(), qPrintable(read.text()));
        QCOMPARE(reader.sheetCount(), 1);
        const XlsSheet &sheet = *reader.sheet(0).value();
        QCOMPARE(sheet.lastRow(), lastRow);
        QCOMPARE(sheet.lastCol(), cells.first().size() - 1);
        for (int row = 0; row < cells.size(); ++row)
            for (int col = 0; col < cells.at(row).size(); ++col)
                QCOMPARE(sheet.asString(row, col),
                         cells.at(row).at(col).startsWith(u'#') ? cells.at(row).at(col).mid(1) : cells.at(row).at(col));
        if (kind == QStringLiteral("unpadded"))
            QCOMPARE(sheet.asString(299, 0), QStringLiteral("L299"));
    }

    // What a file claims (a directory of 111,616 sectors in 450 KB, a sheet of 16.7 million places for
    // three rows, a cell at the far corner) sizes nothing: memory follows what the file holds, and the answer
    // comes at once.
    void memoryFollowsTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<char>("last");
        QTest::newRow("directory larger than the file") << "huge-directory" << char(XlsAnswer::Failed);
        QTest::newRow("sheet size larger than its cells") << "sheet-size-claimed" << char(XlsAnswer::End);
        QTest::newRow("one cell at the far corner") << "far-corner-cell" << char(XlsAnswer::End);
    }
    void memoryFollowsTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(char, last);

        QVERIFY(writeDamagedXls(QStringLiteral("claims.xls"), kind));
        const ReaderRun run = runReaderDirectly(QStringLiteral("claims.xls"));
        QVERIFY(run.exitedNormally);
        QVERIFY(!run.answer.isEmpty());
        const char end = last == XlsAnswer::Failed ? run.answer.at(run.answer.size() - 5) : run.answer.back();
        QCOMPARE(end, last);
        QVERIFY2(run.peakMemoryKb < 64 * 1024, qPrintable(QString::number(run.peakMemoryKb)));
        QVERIFY2(run.elapsedMs < 5000, qPrintable(QString::number(run.elapsedMs)));
    }

    // Once the reader holds the file, it can no longer reach the network, start programs or processes,
    // create files or write anywhere but its answer; it still reads the workbook, through its copy in
    // memory and the character-set modules (an Excel 95 workbook in code page 1252).
    void readerDropsRights_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Excel 97 workbook") << "raw-stream";
        QTest::newRow("Excel 95 workbook") << "biff5-book";
    }
    void readerDropsRights()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer build runs the reader without its filter");
#endif
        QFETCH(QString, kind);

        QVERIFY(writeDamagedXls(QStringLiteral("book.xls"), kind));
        const QString forbidden = QDir::current().filePath(QStringLiteral("written-by-reader"));
        const ReaderRun run =
            runReaderDirectly(QStringLiteral("book.xls"), "VANTREL_XLS_READER_PROBE=" + forbidden.toLocal8Bit());
        QVERIFY(run.exitedNormally);
        QCOMPARE(run.errors.trimmed(), QByteArray("socket:refused open-write:refused fork:refused clone3:refused "
                                                  "exec:refused write-other:refused filter:on"));
        QVERIFY(!QFile::exists(forbidden));
        QVERIFY(!run.answer.isEmpty());
        QCOMPARE(run.answer.back(), XlsAnswer::End);
        QVERIFY(run.answer.contains("P1"));
    }

    // Whatever the reader program does instead of answering, the file counts as unreadable, within the
    // time limit.
    void readerProgramFailures_data()
    {
        QTest::addColumn<QByteArray>("script");

        QTest::newRow("crashes") << QByteArray("kill -SEGV $$");
        QTest::newRow("runs out of time") << QByteArray("exec sleep 60");
        QTest::newRow("closes its output and hangs") << QByteArray("exec >&- sleep 60");
        QTest::newRow("answers without end") << QByteArray("exec cat /dev/zero");
        QTest::newRow("answers nonsense") << QByteArray("printf 'Q'");
        QTest::newRow("answer cut short") << QByteArray("printf 'S\\005\\0\\0\\0ab'");
        QTest::newRow("no end mark") << QByteArray("printf 'S\\0\\0\\0\\0'");
        QTest::newRow("cell outside a sheet") << QByteArray("printf 'S\\0\\0\\0\\0T\\0\\0\\1\\0\\0\\0\\0\\0\\0\\0Z'");
        QTest::newRow("whole answer, then fails") << QByteArray("printf 'Z'; exit 3");
    }
    void readerProgramFailures()
    {
        QFETCH(QByteArray, script);

        QVERIFY(writeXls(QStringLiteral("good.xls"), {{{"配件编码"}, {"P1"}}}));
        QVERIFY(writeReaderScript(QStringLiteral("reader.sh"), script));

        XlsSheetReader reader;
        reader.fileName = QStringLiteral("good.xls");
        reader.readerProgram = QDir::current().filePath(QStringLiteral("reader.sh"));
        reader.timeLimitMs = 2000;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(reader.read(), Outcome::defaultError(QStringLiteral(
                                    "无法读取Excel文件“good.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏。")));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(reader.sheetCount(), 0);
    }

    void missingReaderProgram()
    {
        QVERIFY(writeXls(QStringLiteral("good.xls"), {{{"配件编码"}, {"P1"}}}));
        XlsSheetReader reader;
        reader.fileName = QStringLiteral("good.xls");
        reader.readerProgram = QDir::current().filePath(QStringLiteral("no-such-reader"));
        const Outcome read = reader.read();
        QCOMPARE(read.kind(), Outcome::Kind::DefaultError);
        QVERIFY2(read.text().startsWith(QStringLiteral("无法启动读取Excel文件的程序：")), qPrintable(read.text()));
        QCOMPARE(reader.sheetCount(), 0);
    }

  private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestXlsSheetReader)
#include "test_xls_sheet_reader.moc"
