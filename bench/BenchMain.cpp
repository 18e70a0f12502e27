// vantrel_bench: the large-sheet load, the upload text of many parts and "全选", each timed beside the
// plain floor of the same work, on this machine, in one run. Every case runs in a child process of its own
// so its peak memory is its own. Not a test: it reports, it never fails on time.

#include "bench/BenchCases.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace
{
// The Excel case also runs on a sheet of half these rows to check linearity. Select-all runs on
// JsonRows and on twice that.
constexpr int ExcelRows = 20000;
constexpr int JsonRows = 50000;

// Flushing after each line makes every line appear as soon as it is written, even when standard
// output is a pipe or a file.
void line(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Takes the arguments after "case": the case name, the row count and, for the sheet cases, a path.
// A missing count reads as 0, and an unknown name returns exit code 2.
int runChildCase(const QStringList &args)
{
    const QString name = args.value(0);
    const int rows = args.value(1).toInt();
    if (name == QLatin1String("sheet"))
        return writeBenchSheet(args.value(2), rows) ? 0 : 1;
    if (name == QLatin1String("excel-project"))
        return runExcelProject(args.value(2), rows);
    if (name == QLatin1String("excel-read"))
        return runExcelRead(args.value(2));
    if (name == QLatin1String("excel-floor"))
        return runExcelFloor(args.value(2), rows);
    if (name == QLatin1String("json-project"))
        return runJsonProject(rows, false);
    if (name == QLatin1String("json-floor"))
        return runJsonFloor(rows, false);
    if (name == QLatin1String("sheet-json-project"))
        return runJsonProject(rows, true);
    if (name == QLatin1String("sheet-json-floor"))
        return runJsonFloor(rows, true);
    if (name == QLatin1String("select-all"))
        return runSelectAll(rows);
    std::fprintf(stderr, "unknown case %s\n", name.toUtf8().constData());
    return 2;
}

// Prints the failure and returns ok, so each benchmark group stops at its first failed case.
bool report(const CaseResult &result)
{
    if (!result.ok)
        line(QStringLiteral("  FAILED: ") + result.error);
    return result.ok;
}

// "best 12.3 ms, median 13.0 ms"
QString timesText(const CaseResult &result)
{
    return QStringLiteral("best %1, median %2").arg(durationText(result.ms), durationText(result.medianMs));
}

// Divides the project by the floor for both best and median. For example, 300 ms against 120 ms
// gives "2.50x". The goal is only printed and never enforced.
QString ratioText(const CaseResult &project, const CaseResult &floor, double goal)
{
    return QStringLiteral("  ratio    best %1x, median %2x (goal <= %3x)")
        .arg(project.ms / floor.ms, 0, 'f', 2)
        .arg(project.medianMs / floor.medianMs, 0, 'f', 2)
        .arg(goal);
}

// Both sheets are written once by this process into a temporary folder. Every case then runs 5
// times in child processes that read the same files.
void benchExcel()
{
    QTemporaryDir dir;
    const QString half = dir.filePath(QStringLiteral("half.xls"));
    const QString full = dir.filePath(QStringLiteral("full.xls"));
    line(QStringLiteral("Excel sheet of %1 rows x 19 columns -> grid + Data.db").arg(ExcelRows));
    if (!writeBenchSheet(half, ExcelRows / 2) || !writeBenchSheet(full, ExcelRows)) {
        line(QStringLiteral("  FAILED: the sheets could not be written (python3-xlwt)"));
        return;
    }
    const CaseResult project =
        runCase({QStringLiteral("case"), QStringLiteral("excel-project"), QString::number(ExcelRows), full}, 5);
    const CaseResult floor =
        runCase({QStringLiteral("case"), QStringLiteral("excel-floor"), QString::number(ExcelRows), full}, 5);
    const CaseResult halfProject =
        runCase({QStringLiteral("case"), QStringLiteral("excel-project"), QString::number(ExcelRows / 2), half}, 5);
    const CaseResult read =
        runCase({QStringLiteral("case"), QStringLiteral("excel-read"), QString::number(ExcelRows), full}, 5);
    // All four cases run before any is checked, and the first failure ends the Excel report.
    if (!report(project) || !report(floor) || !report(halfProject) || !report(read))
        return;
    line(QStringLiteral("  project  %1, peak %2 (form's load)").arg(timesText(project), mibText(project.peakKib)));
    line(QStringLiteral("  floor    %1, peak %2 (FreeXL read + one transaction, one prepared insert)")
             .arg(timesText(floor), mibText(floor.peakKib)));
    line(ratioText(project, floor, 2));
    // The read case's note starts with the cell conversion time in milliseconds.
    line(
        QStringLiteral("  of which the form's reader reads the sheet in %1, peak %2; its cells are taken in %3")
            .arg(durationText(read.ms), mibText(read.peakKib), durationText(read.note.section(u' ', 0, 0).toDouble())));
    // The project time for the full sheet over the half sheet. For example, 150 ms and 300 ms give
    // x2.00, where 2 means linear.
    line(QStringLiteral("  linear   %1 rows: %2, %3 rows: %4 (x%5 for twice the rows)")
             .arg(ExcelRows / 2)
             .arg(durationText(halfProject.ms))
             .arg(ExcelRows)
             .arg(durationText(project.ms))
             .arg(project.ms / halfProject.ms, 0, 'f', 2));
}

// The upload text with the items of the ERP sources, or (sheetItems) of the Excel form.
void benchJson(bool sheetItems)
{
    line(QStringLiteral("Upload text of %1 selected parts, %2 items")
             .arg(JsonRows)
             .arg(sheetItems ? QStringLiteral("Excel form") : QStringLiteral("ERP")));
    // The "sheet-" prefix picks the cases that use the Excel form's items.
    const QString prefix = sheetItems ? QStringLiteral("sheet-") : QString();
    const CaseResult project =
        runCase({QStringLiteral("case"), prefix + QStringLiteral("json-project"), QString::number(JsonRows)}, 7);
    const CaseResult floor =
        runCase({QStringLiteral("case"), prefix + QStringLiteral("json-floor"), QString::number(JsonRows)}, 7);
    if (!report(project) || !report(floor))
        return;
    // The note's first field is the text size in bytes. For example, 31457280 bytes / 1024 = 30720
    // KiB, shown as 30.0 MiB.
    const double textKib = project.note.section(u' ', 0, 0).toDouble() / 1024;
    line(QStringLiteral("  text     %1 of JSON").arg(mibText(qint64(textKib))));
    line(QStringLiteral("  project  %1, peak %2 (%3x the text)")
             .arg(timesText(project), mibText(project.peakKib))
             .arg(double(project.peakKib) / textKib, 0, 'f', 2));
    line(QStringLiteral("  floor    %1, peak %2 (%3x the text; plain bytes into a buffer reserved up front)")
             .arg(timesText(floor), mibText(floor.peakKib))
             .arg(double(floor.peakKib) / textKib, 0, 'f', 2));
    line(ratioText(project, floor, 2));
    // Each note is the size and the first 12 hex digits of the text's MD5, so equal notes mean
    // equal size and equal digest.
    line(QStringLiteral("  same text: %1")
             .arg(project.note == floor.note ? QStringLiteral("yes") : QStringLiteral("NO")));
}

void benchSelectAll()
{
    line(QStringLiteral("\"全选\" (select all, then clear)"));
    double times[2] = {};
    // 50000 and 100000 rows. Their time ratio is printed at the end.
    const int rowCounts[2] = {JsonRows, 2 * JsonRows};
    for (int i = 0; i < 2; ++i) {
        const CaseResult result =
            runCase({QStringLiteral("case"), QStringLiteral("select-all"), QString::number(rowCounts[i])}, 3);
        if (!report(result))
            return;
        times[i] = result.ms;
        line(QStringLiteral("  %1 rows: select %2, clear %3, peak %4")
                 .arg(rowCounts[i])
                 .arg(durationText(result.ms), durationText(result.note.toDouble()), mibText(result.peakKib)));
    }
    line(QStringLiteral("  linear   x%1 for twice the rows").arg(times[1] / times[0], 0, 'f', 2));
}
} // namespace

// Widgets need a platform, so "offscreen" is used unless QT_QPA_PLATFORM is already set. A first
// argument of "case" runs one case as a child. Any other argument prints usage and returns 2, and
// no arguments runs every benchmark.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // runCase starts this same program with "case" first, so child processes land here.
    if (args.value(0) == QLatin1String("case"))
        return runChildCase(args.mid(1));
    if (!args.isEmpty()) {
        line(QStringLiteral("usage: vantrel_bench   (runs every case, each the best of several runs in processes of "
                            "their own; takes a minute or two)"));
        return 2;
    }
    benchExcel();
    benchJson(false);
    benchJson(true);
    benchSelectAll();
    return 0;
}
