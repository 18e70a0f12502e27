#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

// Measuring one case: its wall time and the peak of the process's resident memory above what it held when
// the measurement started (Linux: the peak is reset through /proc/self/clear_refs).
class Measure
{
  public:
    Measure();
    // Milliseconds since the start and the peak in KiB above the start's resident memory.
    void stop(double &ms, qint64 &peakKib) const;

  private:
    qint64 m_startRssKib;
    QElapsedTimer m_timer;
};

// A case's outcome as one line on standard output, read by the parent process.
void printCaseResult(double ms, qint64 peakKib, const QString &note = {});

// What a case run in a child process reported.
struct CaseResult {
    bool ok = false;
    double ms = 0;       // the best run's
    double medianMs = 0; // the median of the runs
    qint64 peakKib = 0;
    QString note;
    QString error;
};

// Runs "this program, case args" in a child process, so every case starts from a fresh heap and its peak
// memory is its own; the best of repeat runs (by time) is kept, with the median time of all of them.
CaseResult runCase(const QStringList &caseArgs, int repeat);

// "12.3 ms", "1.20 s"
QString durationText(double ms);
QString mibText(qint64 kib);
