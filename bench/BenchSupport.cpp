/*
 * Measures one case's time and peak memory inside its child process from Linux's /proc files, and
 * prints them as a RESULT line. The parent's runCase starts this program repeatedly with the
 * case's arguments, parses the last RESULT line of each run and keeps the fastest, plus the
 * median. durationText and mibText format the figures for the report.
 */
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace
{
// Reads a line such as "VmRSS:   12345 kB" and returns 12345. Returns 0 when the file cannot be
// read or the key is absent.
qint64 statusKib(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Writing "5" to clear_refs makes Linux reset the process's VmHWM to its current resident size, so
// the peak starts over here.
void resetPeakRss()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}
} // namespace

Measure::Measure()
{
    resetPeakRss();
    m_startRssKib = statusKib("VmRSS");
    m_timer.start();
}

void Measure::stop(double &ms, qint64 &peakKib) const
{
    ms = double(m_timer.nsecsElapsed()) / 1e6;
    // The difference is clamped at 0. For example, a high-water mark of 50000 KiB over a start of
    // 30000 KiB gives 20000.
    peakKib = qMax<qint64>(0, statusKib("VmHWM") - m_startRssKib);
}

void printCaseResult(double ms, qint64 peakKib, const QString &note)
{
    std::printf("RESULT %.3f %lld %s\n", ms, static_cast<long long>(peakKib), note.toUtf8().constData());
    std::fflush(stdout);
}

CaseResult runCase(const QStringList &caseArgs, int repeat)
{
    CaseResult best;
    QList<double> times;
    for (int run = 0; run < repeat; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), caseArgs);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            best.ok = false;
            best.error = QStringLiteral("case %1 failed (exit %2)").arg(caseArgs.join(u' ')).arg(child.exitCode());
            return best;
        }
        CaseResult result;
        // A later RESULT line overwrites an earlier one. ok needs at least the time and memory
        // fields.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("RESULT "))
                continue;
            const QList<QByteArray> parts = line.split(' ');
            result.ok = parts.size() >= 3;
            result.ms = parts.value(1).toDouble();
            result.peakKib = parts.value(2).toLongLong();
            result.note = QString::fromUtf8(parts.mid(3).join(' '));
        }
        if (!result.ok) {
            best.error = QStringLiteral("case %1 reported nothing").arg(caseArgs.join(u' '));
            return best;
        }
        times << result.ms;
        // Keeps the fastest run as the result, with its memory and note.
        if (!best.ok || result.ms < best.ms)
            best = result;
    }
    std::sort(times.begin(), times.end());
    // The median averages the two middle times. With 5 runs both indexes are 2; with 4 runs it
    // averages times[1] and times[2].
    best.medianMs = times.isEmpty() ? 0 : (times.at((times.size() - 1) / 2) + times.at(times.size() / 2)) / 2;
    return best;
}

QString durationText(double ms)
{
    // For example, 999.9 gives "999.9 ms" and 1234 gives "1.23 s".
    return ms < 1000 ? QStringLiteral("%1 ms").arg(ms, 0, 'f', 1) : QStringLiteral("%1 s").arg(ms / 1000, 0, 'f', 2);
}

QString mibText(qint64 kib)
{
    return QStringLiteral("%1 MiB").arg(double(kib) / 1024, 0, 'f', 1);
}
