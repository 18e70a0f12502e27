/*
 * Runs Execute on a QThread of its own. Start launches the thread at most once, Run keeps any
 * exception from Execute in m_fatalException, WaitFor blocks until the run ends and returns
 * ReturnValue, and Synchronize hands a call to the application thread and waits for it. With
 * FreeOnTerminate set, the object deletes itself after the run.
 */
#include "platform/base/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>

WorkerThread::WorkerThread() : m_thread(QThread::create([this] { Run(); })) {}

WorkerThread::~WorkerThread()
{
    if (m_started && !m_thread->isFinished()) {
        Terminate();
        m_thread->wait();
    }
}

void WorkerThread::Start()
{
    // The exchange lets only the first Start, from whichever thread, go on.
    if (m_started.exchange(true))
        return;
    if (FreeOnTerminate) {
        // Deleted on the GUI thread once the worker is done; the QThread must not die inside its own run.
        QObject::connect(
            m_thread.get(), &QThread::finished, qApp, [this] { delete this; }, Qt::QueuedConnection);
    }
    m_thread->start();
}

void WorkerThread::Run()
{
    try {
        Execute();
    } catch (...) {
        m_fatalException = std::current_exception();
    }
}

int WorkerThread::WaitFor()
{
    // A worker never started has no run to wait for, so ReturnValue comes back at once.
    if (m_started)
        m_thread->wait();
    return ReturnValue;
}

bool WorkerThread::Finished() const
{
    return m_started && m_thread->isFinished();
}

void WorkerThread::Synchronize(const std::function<void()> &method)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Runs in place without an application or on its thread, since blocking on a queued call from
    // there would never return.
    if (!app || QThread::currentThread() == app->thread()) {
        method();
        return;
    }
    // Errors from the application thread come back through this pointer and are rethrown here.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                method();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}
