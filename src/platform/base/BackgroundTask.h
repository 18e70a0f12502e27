#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;

// Work that would hold the GUI thread (a request, a long statement) runs on a thread of its own, and what
// follows it runs back on the owner's thread once the work has ended: no nested event loop, so no other
// handler runs in the middle of one. The task is a child of its owner. When the owner goes (a window
// closes, the program ends) the task tells the work to stop, waits until it has, and what would have
// followed never runs; work that asks cancelled() now and then (the requests do, about once a second)
// ends within about a second.
class BackgroundTask : public QObject
{
    Q_OBJECT

  public:
    using CancelCheck = std::function<bool()>;
    using Work = std::function<void(const CancelCheck &cancelled)>;
    // Gets the exception the work ended with, or a null pointer when it ran to its end.
    using Then = std::function<void(std::exception_ptr error)>;

    // Starts work at once; the task deletes itself after then has run.
    static BackgroundTask *start(QObject *owner, Work work, Then then);
    ~BackgroundTask() override;

    // Asks the work to stop; what follows it still runs, with whatever the work made of the request.
    void cancel() { *m_cancelled = true; }

  private:
    BackgroundTask(QObject *owner, Then then);
    void finish();

    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic_bool> m_cancelled; // shared with the worker, so it outlives either end
    std::exception_ptr m_error;
    Then m_then;
};
