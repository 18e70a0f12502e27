#include "platform/base/BackgroundTask.h"

#include "platform/base/ThreadLeftovers.h"

#include <QThread>

BackgroundTask::BackgroundTask(QObject *owner, Then then)
    : QObject(owner), m_shared(std::make_shared<Shared>()), m_then(std::move(then))
{
}

BackgroundTask *BackgroundTask::start(QObject *owner, Work work, Then then)
{
    auto *task = new BackgroundTask(owner, std::move(then));
    // The worker holds the shared part itself and never the task, so it stays valid however the two ends part.
    task->m_thread.reset(QThread::create([shared = task->m_shared, work = std::move(work)] {
        try {
            work([shared] { return shared->cancelled.load(); });
        } catch (...) {
            shared->error = std::current_exception();
        }
    }));
    task->m_thread->setObjectName(QStringLiteral("BackgroundTask"));
    // Emitted on the worker's thread, received on the task's: queued, and dropped if the task is gone first.
    connect(task->m_thread.get(), &QThread::finished, task, &BackgroundTask::finish);
    task->m_thread->start();
    return task;
}

BackgroundTask::~BackgroundTask()
{
    if (!m_thread)
        return;
    // Nobody waits for the work any more: it is told to stop and ends on its own. The thread object is freed
    // on this thread once it has.
    cancel();
    QThread *thread = m_thread.release();
    releaseWhenEnded(thread, [thread] { delete thread; });
}

void BackgroundTask::finish()
{
    m_thread->wait();
    m_thread.reset();
    // Deleted after then, even when then throws: what then throws is the unexpected, which the application's
    // backstop shows (this runs as a queued call of the event loop).
    struct DeleteLater {
        BackgroundTask *task;
        ~DeleteLater() { task->deleteLater(); }
    } deleteLater{this};
    const Then then = std::move(m_then);
    then(m_shared->error);
}
