#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;
class TTimerThread;

// The one owner of the automatic publishing thread: it starts it, stops it (terminate, wait, free) and
// tells everyone else through its signals whether publishing runs and whether its last cycle failed. The
// main window holds it; the search forms and the main window's indicators follow it, so a stop from any of
// them, in any order, acts on the same thread once.
class TAutoPublisher : public QObject
{
    Q_OBJECT
  public:
    explicit TAutoPublisher(QObject *parent = nullptr);
    // Stops a running thread, without signals: whoever follows is going away too.
    ~TAutoPublisher() override;

    // Takes a thread still suspended and starts it; a thread already running is stopped first.
    void Start(std::unique_ptr<TTimerThread> thread);
    // Stops the running thread and frees it; blocks until it has left its loop. Nothing when none runs.
    void Stop();

    bool Running() const { return FThread != nullptr; }
    // The running thread (its settings), or none.
    const TTimerThread *TimerThread() const { return FThread.get(); }
    // What the indicators say about the last cycle: empty while it went through.
    QString FailureText() const { return FFailure; }

    // The text for a cycle that failed at `at` for `reason`.
    static QString CycleFailureText(const QDateTime &at, const QString &reason);

  signals:
    void RunningChanged(bool running);
    void FailureChanged(const QString &text);

  private:
    void CycleDone(quint64 generation, const QDateTime &at, const QString &error);
    void Ended(quint64 generation, const QString &error);
    void SetFailure(const QString &text);

    std::unique_ptr<TTimerThread> FThread;
    quint64 FGeneration = 0; // tells reports of a thread already stopped from the running one's
    QString FFailure;
};

// Puts a failure text (empty: none) on an indicator panel and everything in it, so hovering anywhere on it
// shows why the last cycle failed.
void SetIndicatorToolTip(QWidget *indicator, const QString &text);

// The program's publisher while the main window lives (set and cleared by it); none before and after.
extern QPointer<TAutoPublisher> GlobalAutoPublisher;
