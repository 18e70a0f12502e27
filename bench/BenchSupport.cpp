#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

namespace
{
qint64 StatusKib(const char *key)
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

void ResetPeakRss()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}
} // namespace

Measure::Measure()
{
    ResetPeakRss();
    m_startRssKib = StatusKib("VmRSS");
    m_timer.start();
}

void Measure::Stop(double &ms, qint64 &peakKib) const
{
    ms = double(m_timer.nsecsElapsed()) / 1e6;
    peakKib = qMax<qint64>(0, StatusKib("VmHWM") - m_startRssKib);
}

void PrintCaseResult(double ms, qint64 peakKib, const QString &note)
{
    std::printf("RESULT %.3f %lld %s\n", ms, static_cast<long long>(peakKib), note.toUtf8().constData());
    std::fflush(stdout);
}

CaseResult RunCase(const QStringList &caseArgs, int repeat)
{
    CaseResult best;
    for (int run = 0; run < repeat; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), caseArgs);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            best.Ok = false;
            best.Error = QStringLiteral("case %1 failed (exit %2)").arg(caseArgs.join(u' ')).arg(child.exitCode());
            return best;
        }
        CaseResult result;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("RESULT "))
                continue;
            const QList<QByteArray> parts = line.split(' ');
            result.Ok = parts.size() >= 3;
            result.Ms = parts.value(1).toDouble();
            result.PeakKib = parts.value(2).toLongLong();
            result.Note = QString::fromUtf8(parts.mid(3).join(' '));
        }
        if (!result.Ok) {
            best.Error = QStringLiteral("case %1 reported nothing").arg(caseArgs.join(u' '));
            return best;
        }
        if (!best.Ok || result.Ms < best.Ms)
            best = result;
    }
    return best;
}

QString DurationText(double ms)
{
    return ms < 1000 ? QStringLiteral("%1 ms").arg(ms, 0, 'f', 1) : QStringLiteral("%1 s").arg(ms / 1000, 0, 'f', 2);
}

QString MibText(qint64 kib)
{
    return QStringLiteral("%1 MiB").arg(double(kib) / 1024, 0, 'f', 1);
}
