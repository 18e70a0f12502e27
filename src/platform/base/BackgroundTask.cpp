#include "platform/base/BackgroundTask.h"

#include <QDebug>
#include <QThread>

BackgroundTask::BackgroundTask(QObject *owner, Then then)
    : QObject(owner), m_cancelled(std::make_shared<std::atomic_bool>(false)), m_then(std::move(then))
{
}

BackgroundTask *BackgroundTask::start(QObject *owner, Work work, Then then)
{
    auto *task = new BackgroundTask(owner, std::move(then));
    // The worker holds the flag itself, so it stays valid however the two ends part.
    task->m_thread.reset(QThread::create([task, flag = task->m_cancelled, work = std::move(work)] {
        try {
            work([flag] { return flag->load(); });
        } catch (...) {
            task->m_error = std::current_exception();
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
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void BackgroundTask::finish()
{
    m_thread->wait();
    m_thread.reset();
    // Deleted after then, even when then throws: the handler above decides what the dealer sees.
    struct DeleteLater {
        BackgroundTask *task;
        ~DeleteLater() { task->deleteLater(); }
    } deleteLater{this};
    const Then then = std::move(m_then);
    try {
        then(m_error);
    } catch (...) {
        // Nothing may escape into the event loop; the GUI's busy run shows errors before they get here.
        qCritical("A background task's continuation ended with an exception");
    }
}
