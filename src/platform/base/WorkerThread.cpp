/*
 * Runs doWork on a QThread created with the object; the QThread's lambda captures this, so the
 * object must outlive the run. An exception from doWork is caught and kept in m_fatalException.
 * start takes effect once. With freeOnTerminate set, the object deletes itself on the GUI thread
 * after the run. release calls terminate, then frees a started thread through releaseWhenEnded
 * once it has ended.
 */
#include "platform/base/WorkerThread.h"

#include "platform/base/ThreadLeftovers.h"

#include <QCoreApplication>
#include <QMetaObject>

WorkerThread::WorkerThread() : m_thread(QThread::create([this] { run(); })) {}

WorkerThread::~WorkerThread()
{
    // Destroying a thread that is still running calls terminate and then blocks until the run
    // returns.
    if (m_started && !m_thread->isFinished()) {
        terminate();
        m_thread->wait();
    }
}

void WorkerThread::start()
{
    // exchange makes every later call a no-op, even when two threads race to start.
    if (m_started.exchange(true))
        return;
    // Connected before start, so a finish can't be missed; the queued call runs the delete from
    // qApp's event loop.
    if (freeOnTerminate) {
        // Deleted on the GUI thread once the worker is done; the QThread must not die inside its own run.
        QObject::connect(
            m_thread.get(), &QThread::finished, qApp, [this] { delete this; }, Qt::QueuedConnection);
    }
    m_thread->start();
}

void WorkerThread::run()
{
    try {
        doWork();
    } catch (...) {
        m_fatalException = std::current_exception();
    }
}

int WorkerThread::waitFor()
{
    // A thread never started returns returnValue at once.
    if (m_started)
        m_thread->wait();
    return returnValue;
}

bool WorkerThread::hasFinished() const
{
    return m_started && m_thread->isFinished();
}

void WorkerThread::synchronize(const std::function<void()> &method)
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application, or already on its thread, method runs directly, since a blocking queued
    // call to the caller's own thread would never return.
    if (!app || QThread::currentThread() == app->thread()) {
        method();
        return;
    }
    std::exception_ptr error;
    // The worker blocks until the GUI thread has run method, and any exception is carried back to
    // be rethrown here.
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

void WorkerThread::release(std::unique_ptr<WorkerThread> thread, std::function<void()> afterwards)
{
    if (!thread)
        return;
    thread->terminate();
    // An unstarted thread has nothing to wait for, so it is freed at once.
    QThread *running = thread->m_started ? thread->m_thread.get() : nullptr;
    // afterwards runs only after the WorkerThread is deleted.
    auto free = [thread = thread.release(), afterwards = std::move(afterwards)] {
        delete thread;
        if (afterwards)
            afterwards();
    };
    if (running)
        releaseWhenEnded(running, std::move(free));
    else
        free();
}
