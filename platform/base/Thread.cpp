/*
 * Runs Execute on a QThread of its own. Start launches it once, and Run stores any escaping
 * exception in FFatalException instead of letting it leave the thread. WaitFor blocks until the
 * run ends and returns ReturnValue, and Synchronize runs work on the application thread for the
 * worker.
 */
#include "platform/base/Thread.h"

#include <QCoreApplication>
#include <QMetaObject>

TThread::TThread() : FThread(QThread::create([this] { Run(); })) {}

TThread::~TThread()
{
    if (FStarted && !FThread->isFinished()) {
        Terminate();
        FThread->wait();
    }
}

void TThread::Start()
{
    // exchange makes a second Start, from any thread, return without starting anything.
    if (FStarted.exchange(true))
        return;
    if (FreeOnTerminate) {
        // Deleted on the GUI thread once the worker is done; the QThread must not die inside its own run.
        QObject::connect(
            FThread.get(), &QThread::finished, qApp, [this] { delete this; }, Qt::QueuedConnection);
    }
    FThread->start();
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
}

int TThread::WaitFor()
{
    if (FStarted)
        FThread->wait();
    return ReturnValue;
}

bool TThread::Finished() const
{
    return FStarted && FThread->isFinished();
}

void TThread::Synchronize(const std::function<void()> &method)
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object, or when already on its thread, the method runs directly, because
    // a blocking queued call from that thread would wait on itself.
    if (!app || QThread::currentThread() == app->thread()) {
        method();
        return;
    }
    // An exception thrown on the application thread is carried back and rethrown on the calling
    // thread.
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
