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
constexpr int ExcelRows = 20000;
constexpr int JsonRows = 50000;

void Line(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

int RunChildCase(const QStringList &args)
{
    const QString name = args.value(0);
    const int rows = args.value(1).toInt();
    if (name == QLatin1String("sheet"))
        return WriteBenchSheet(args.value(2), rows) ? 0 : 1;
    if (name == QLatin1String("excel-project"))
        return RunExcelProject(args.value(2), rows);
    if (name == QLatin1String("excel-read"))
        return RunExcelRead(args.value(2));
    if (name == QLatin1String("excel-floor"))
        return RunExcelFloor(args.value(2), rows);
    if (name == QLatin1String("json-project"))
        return RunJsonProject(rows);
    if (name == QLatin1String("json-floor"))
        return RunJsonFloor(rows);
    if (name == QLatin1String("select-all"))
        return RunSelectAll(rows);
    std::fprintf(stderr, "unknown case %s\n", name.toUtf8().constData());
    return 2;
}

bool Report(const CaseResult &result)
{
    if (!result.Ok)
        Line(QStringLiteral("  FAILED: ") + result.Error);
    return result.Ok;
}

QString RatioText(double project, double floor, double goal)
{
    return QStringLiteral("  ratio    %1x (goal <= %2x)").arg(project / floor, 0, 'f', 2).arg(goal);
}

void BenchExcel()
{
    QTemporaryDir dir;
    const QString half = dir.filePath(QStringLiteral("half.xls"));
    const QString full = dir.filePath(QStringLiteral("full.xls"));
    Line(QStringLiteral("Excel sheet of %1 rows x 19 columns -> grid + Data.db").arg(ExcelRows));
    if (!WriteBenchSheet(half, ExcelRows / 2) || !WriteBenchSheet(full, ExcelRows)) {
        Line(QStringLiteral("  FAILED: the sheets could not be written (python3-xlwt)"));
        return;
    }
    const CaseResult project =
        RunCase({QStringLiteral("case"), QStringLiteral("excel-project"), QString::number(ExcelRows), full}, 5);
    const CaseResult floor =
        RunCase({QStringLiteral("case"), QStringLiteral("excel-floor"), QString::number(ExcelRows), full}, 5);
    const CaseResult halfProject =
        RunCase({QStringLiteral("case"), QStringLiteral("excel-project"), QString::number(ExcelRows / 2), half}, 5);
    const CaseResult read =
        RunCase({QStringLiteral("case"), QStringLiteral("excel-read"), QString::number(ExcelRows), full}, 5);
    if (!Report(project) || !Report(floor) || !Report(halfProject) || !Report(read))
        return;
    Line(
        QStringLiteral("  project  %1, peak %2 (form's load)").arg(DurationText(project.Ms), MibText(project.PeakKib)));
    Line(QStringLiteral("  floor    %1, peak %2 (FreeXL read + one transaction, one prepared insert)")
             .arg(DurationText(floor.Ms), MibText(floor.PeakKib)));
    Line(RatioText(project.Ms, floor.Ms, 3));
    Line(
        QStringLiteral("  of which the form's reader reads the sheet in %1, peak %2; its cells are taken in %3")
            .arg(DurationText(read.Ms), MibText(read.PeakKib), DurationText(read.Note.section(u' ', 0, 0).toDouble())));
    Line(QStringLiteral("  linear   %1 rows: %2, %3 rows: %4 (x%5 for twice the rows)")
             .arg(ExcelRows / 2)
             .arg(DurationText(halfProject.Ms))
             .arg(ExcelRows)
             .arg(DurationText(project.Ms))
             .arg(project.Ms / halfProject.Ms, 0, 'f', 2));
}

void BenchJson()
{
    Line(QStringLiteral("Upload text of %1 selected parts").arg(JsonRows));
    const CaseResult project =
        RunCase({QStringLiteral("case"), QStringLiteral("json-project"), QString::number(JsonRows)}, 3);
    const CaseResult floor =
        RunCase({QStringLiteral("case"), QStringLiteral("json-floor"), QString::number(JsonRows)}, 3);
    if (!Report(project) || !Report(floor))
        return;
    const double textKib = project.Note.section(u' ', 0, 0).toDouble() / 1024;
    Line(QStringLiteral("  text     %1 of JSON").arg(MibText(qint64(textKib))));
    Line(QStringLiteral("  project  %1, peak %2 (%3x the text)")
             .arg(DurationText(project.Ms), MibText(project.PeakKib))
             .arg(double(project.PeakKib) / textKib, 0, 'f', 2));
    Line(QStringLiteral("  floor    %1, peak %2 (%3x the text; written into a reserved buffer)")
             .arg(DurationText(floor.Ms), MibText(floor.PeakKib))
             .arg(double(floor.PeakKib) / textKib, 0, 'f', 2));
    Line(RatioText(project.Ms, floor.Ms, 2));
    Line(QStringLiteral("  same text: %1")
             .arg(project.Note == floor.Note ? QStringLiteral("yes") : QStringLiteral("NO")));
}

void BenchSelectAll()
{
    Line(QStringLiteral("\"全选\" (select all, then clear)"));
    double times[2] = {};
    const int rowCounts[2] = {JsonRows, 2 * JsonRows};
    for (int i = 0; i < 2; ++i) {
        const CaseResult result =
            RunCase({QStringLiteral("case"), QStringLiteral("select-all"), QString::number(rowCounts[i])}, 3);
        if (!Report(result))
            return;
        times[i] = result.Ms;
        Line(QStringLiteral("  %1 rows: select %2, clear %3, peak %4")
                 .arg(rowCounts[i])
                 .arg(DurationText(result.Ms), DurationText(result.Note.toDouble()), MibText(result.PeakKib)));
    }
    Line(QStringLiteral("  linear   x%1 for twice the rows").arg(times[1] / times[0], 0, 'f', 2));
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("case"))
        return RunChildCase(args.mid(1));
    if (!args.isEmpty()) {
        Line(QStringLiteral("usage: vantrel_bench   (runs every case, each the best of several runs in processes of "
                            "their own; takes a minute or two)"));
        return 2;
    }
    BenchExcel();
    BenchJson();
    BenchSelectAll();
    return 0;
}
