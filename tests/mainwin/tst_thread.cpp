#include "platform/base/Abort.h"
#include "platform/base/WorkerThread.h"

#include <QApplication>
#include <QTest>

#include <atomic>

namespace
{

// Runs until told to stop, or runs the given work once.
class TProbeThread : public WorkerThread
{
  public:
    std::function<void()> Work;
    std::atomic_bool Ran{false};
    std::atomic_bool *Stopped = nullptr;

    ~TProbeThread() override { TerminateAndWait(); }

  protected:
    void Execute() override
    {
        Ran = true;
        if (Work) {
            Work();
            return;
        }
        while (!Terminated())
            QThread::msleep(5);
        if (Stopped)
            *Stopped = true;
    }
};

} // namespace

class TThreadTest : public QObject
{
    Q_OBJECT
  private slots:
    void neverStartedThreadNeitherRunsNorWaits()
    {
        auto thread = std::make_unique<TProbeThread>();
        QCOMPARE(thread->WaitFor(), 0);
        thread.reset();
    }

    void terminateEndsTheLoopAndWaitForReturnsTheResult()
    {
        TProbeThread thread;
        thread.ReturnValue = 7;
        thread.Start();
        thread.Start(); // a second start does nothing
        QTRY_VERIFY(thread.Ran);
        thread.Terminate();
        QCOMPARE(thread.WaitFor(), 7);
        QVERIFY(thread.Finished());
    }

    void deletingARunningThreadStopsItFirst()
    {
        std::atomic_bool stopped{false};
        auto *thread = new TProbeThread;
        thread->Stopped = &stopped;
        thread->Resume();
        QTRY_VERIFY(thread->Ran);
        delete thread;
        QVERIFY(stopped);
    }

    void synchronizeRunsOnTheGuiThreadAndRaisesItsError()
    {
        TProbeThread thread;
        Qt::HANDLE guiThread = QThread::currentThreadId();
        std::atomic<Qt::HANDLE> ranOn{nullptr};
        QString error;
        thread.Work = [&] {
            WorkerThread::Synchronize([&] { ranOn = QThread::currentThreadId(); });
            try {
                WorkerThread::Synchronize([] { throw Exception(QStringLiteral("boom")); });
            } catch (const Exception &e) {
                error = e.Message();
            }
        };
        thread.Start();
        QTRY_VERIFY(thread.Finished());
        QCOMPARE(ranOn.load(), guiThread);
        QCOMPARE(error, QStringLiteral("boom"));
    }
};

QTEST_MAIN(TThreadTest)
#include "tst_thread.moc"
