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
// closes, the program ends) the task tells the work to stop and does not wait for it: what would have
// followed never runs, the work touches nothing of the task or its owner, and its thread is handed over to
// end on its own (platform/base/ThreadLeftovers.h). Work that asks cancelled() now and then (the requests do,
// about once a second) ends within about a second; the end of the program waits for what still runs.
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
    void cancel() { m_shared->cancelled = true; }

  private:
    BackgroundTask(QObject *owner, Then then);
    void finish();

    // Shared with the worker, so it outlives either end: the stop request and how the work ended.
    struct Shared {
        std::atomic_bool cancelled{false};
        std::exception_ptr error; // written by the worker before it ends, read after it has
    };

    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Shared> m_shared;
    Then m_then;
};
