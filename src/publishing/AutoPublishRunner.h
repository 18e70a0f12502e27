#pragma once

#include "platform/base/Outcome.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;
class PublishingWorker;

// The one owner of the automatic publishing thread: it starts it, stops it and frees it once it has ended,
// and tells everyone else through its signals whether publishing runs and what the indicators say (why the
// last cycle failed, or that publishing is stopping). The main window holds it; the search forms and the main
// window's indicators follow it, so a stop from any of them, in any order, acts on the same thread once.
//
// A stop never waits on the GUI thread. It cancels the thread's platform request and ERP statement under way
// (a statement the cancel does not reach runs to its end or its time limit). The thread stays registered (and
// a new start is refused) until it has ended; meanwhile the indicators stay on and say so.
class AutoPublishRunner : public QObject
{
    Q_OBJECT
  public:
    explicit AutoPublishRunner(QObject *parent = nullptr);
    // Stops a registered thread as stopForGood does, without signals: whoever follows is going away too.
    ~AutoPublishRunner() override;

    // Takes a worker not yet started and starts it. While another thread is registered the worker is let go
    // and the answer is the default error "自动发布已经开启，您不能重复开启！": at most one publishing thread runs.
    Outcome start(std::unique_ptr<PublishingWorker> thread);
    // Asks the running thread to stop and returns at once; the indicators' text becomes stoppingText, and once
    // the thread has ended it is freed and runningChanged(false) follows. Nothing when none runs or it is
    // stopping already.
    void stop();
    // For the end of the session: asks the thread to stop and lets it go at once, without waiting; it ends on
    // its own (the end of the program waits for it, platform/base/ThreadLeftovers.h) and reports nothing any
    // more. runningChanged(false) follows.
    void stopForGood();

    // A thread is registered: running, or stopping and not yet ended.
    bool running() const { return m_thread != nullptr; }
    bool stopping() const { return m_stopping; }
    // The registered thread (its settings), or none.
    const PublishingWorker *worker() const { return m_thread.get(); }
    // What the indicators' tool tip says: why the last cycle failed, stoppingText, or empty.
    QString failureText() const { return m_failure; }

    // How long each ERP statement of the threads made for this publisher may take, in seconds; 0 (as made) is
    // the thread's default. Tests shorten it.
    int statementLimitSeconds() const { return m_statementLimitSeconds; }
    void setStatementLimitSeconds(int seconds) { m_statementLimitSeconds = seconds; }

    // The window over which the message of a thread that ended on an error shows, while it is on screen.
    void setMessageWindow(QWidget *window) { m_messageWindow = window; }

    // The text for a cycle that failed at `at` for `reason`.
    static QString cycleFailureText(const QDateTime &at, const QString &reason);
    // The indicators' text between a stop and the thread's end.
    static QString stoppingText();

  signals:
    void runningChanged(bool running);
    void failureChanged(const QString &text);

  private:
    void cycleDone(const QDateTime &at, const QString &error);
    void ended(const QString &error);
    void release(); // lets the thread go and turns the indicators off
    void setFailure(const QString &text);

    std::unique_ptr<PublishingWorker> m_thread;
    // Takes the registered thread's reports, and goes with them when the thread is let go.
    QPointer<QObject> m_reports;
    int m_statementLimitSeconds = 0;
    bool m_stopping = false;
    QString m_failure;
    QPointer<QWidget> m_messageWindow;
};

// Puts a failure text (empty: none) on an indicator panel and everything in it, so hovering anywhere on it
// shows why the last cycle failed.
void setIndicatorToolTip(QWidget *indicator, const QString &text);
