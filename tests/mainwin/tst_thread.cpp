/*
 * Checks WorkerThread through ProbeThread, which either runs a given function once or loops until
 * terminated. The cases cover a thread that is never started, a repeated start, terminating a
 * loop, deleting a thread while it runs, and synchronize called from the worker. QTRY macros spin
 * the GUI event loop while they wait, which the synchronize case relies on.
 */
#include "platform/base/Abort.h"
#include "platform/base/WorkerThread.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTest>

#include <atomic>

namespace
{

// Runs until told to stop, or runs the given work once.
class ProbeThread : public WorkerThread
{
  public:
    std::function<void()> work;
    std::atomic_bool ran{false};
    std::atomic_bool *stopped = nullptr;

    // terminateAndWait in the destructor lets a ProbeThread be deleted while its loop is still
    // polling.
    ~ProbeThread() override { terminateAndWait(); }

  protected:
    void doWork() override
    {
        ran = true;
        if (work) {
            work();
            return;
        }
        // Polls every 5 ms so a terminate is seen quickly; *stopped is set only once the loop has
        // ended.
        while (!terminated())
            QThread::msleep(5);
        if (stopped)
            *stopped = true;
    }
};

} // namespace

class ThreadTest : public QObject
{
    Q_OBJECT
  private slots:
    void neverStartedThreadNeitherRunsNorWaits()
    {
        auto thread = std::make_unique<ProbeThread>();
        // A thread that never started gives 0 from waitFor without blocking.
        QCOMPARE(thread->waitFor(), 0);
        thread.reset();
    }

    void terminateEndsTheLoopAndWaitForReturnsTheResult()
    {
        ProbeThread thread;
        // returnValue is set before start and is what waitFor hands back once the thread ends.
        thread.returnValue = 7;
        thread.start();
        thread.start(); // a second start does nothing
        QTRY_VERIFY(thread.ran);
        thread.terminate();
        QCOMPARE(thread.waitFor(), 7);
        QVERIFY(thread.hasFinished());
    }

    void deletingARunningThreadStopsItFirst()
    {
        std::atomic_bool stopped{false};
        auto *thread = new ProbeThread;
        thread->stopped = &stopped;
        thread->resume();
        QTRY_VERIFY(thread->ran);
        // delete runs the destructor's terminateAndWait, so stopped is already true when it
        // returns.
        delete thread;
        QVERIFY(stopped);
    }

    void synchronizeRunsOnTheGuiThreadAndRaisesItsError()
    {
        ProbeThread thread;
        Qt::HANDLE guiThread = QThread::currentThreadId();
        std::atomic<Qt::HANDLE> ranOn{nullptr};
        QString error;
        thread.work = [&] {
            WorkerThread::synchronize([&] { ranOn = QThread::currentThreadId(); });
            try {
                WorkerThread::synchronize([] { throw Exception(QStringLiteral("boom")); });
            } catch (const Exception &e) {
                error = e.message();
            }
        };
        thread.start();
        // The wait spins the GUI event loop, which is what lets both synchronize calls run on the
        // GUI thread while the worker waits.
        QTRY_VERIFY(thread.hasFinished());
        QCOMPARE(ranOn.load(), guiThread);
        QCOMPARE(error, QStringLiteral("boom"));
    }
};

VANTREL_TEST_MAIN(ThreadTest)
#include "tst_thread.moc"
