// The worker that owns a database connection: jobs run in the order handed, on the thread that opened the
// connection; a waiter that gives up is released at once while the job still runs; an ended worker refuses
// jobs instead of leaving their waiters waiting.

#include "core/ErpConnectParams.h"
#include "core/ErpPartsQueries.h"
#include "platform/base/Abort.h"
#include "platform/db/DatabaseWorker.h"
#include "platform/db/DbConnection.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

class TestDatabaseWorker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useErpStandIn();
    }

    void jobsRunInOrderOnTheConnectionsThread()
    {
        ErpFixture erp(ErpProduct::Wexel, m_dir.path());
        DatabaseWorker worker;
        const std::shared_ptr<DatabaseJobQueue> jobs = worker.jobs();
        const DbConnectionSettings params = erp.connectionSettings();
        jobs->run([params](DbConnection &connection) { openErpConnection(connection, params, 0); });
        QVERIFY(worker.connected());
        clearErpStandInStatements();
        QThread *openedOn = nullptr;
        jobs->post([&openedOn](DbConnection &connection) {
            openedOn = QThread::currentThread();
            runErpCommand(connection, QStringLiteral("update PartsInfo set PartName = 'a'"));
        });
        const int parts = jobs->call<int>([](DbConnection &connection) {
            const ErpQueryResult count =
                runErpQuery(connection, QStringLiteral("select count(1) total from PartsInfo "));
            return int(erpValueInteger(erpFirstValue(count, QStringLiteral("total"))));
        });
        QCOMPARE(parts, 3);
        QCOMPARE(erpStandInStatements(),
                 (QStringList{"update PartsInfo set PartName = 'a'", "select count(1) total from PartsInfo "}));
        QVERIFY(openedOn && openedOn != QThread::currentThread());
        QVERIFY(!worker.busy());
        // A statement's error reaches the waiter.
        QVERIFY_THROWS_EXCEPTION(Exception, jobs->run([](DbConnection &connection) {
            runErpCommand(connection, QStringLiteral("select * from NoSuchTable"));
        }));
    }

    // What the worker tells of its connection and its jobs is up to date once a waiter has its answer: a form
    // that asks right after a connect or a statement must not read the state from before it.
    void aReleasedWaiterReadsTheStateAfterItsJob()
    {
        ErpFixture erp(ErpProduct::Wexel, m_dir.path(), {}, QStringLiteral("Rounds"));
        DatabaseWorker worker;
        const DbConnectionSettings params = erp.connectionSettings();
        for (int round = 0; round < 500; ++round) {
            worker.jobs()->run([params](DbConnection &connection) { openErpConnection(connection, params, 0); });
            QVERIFY2(worker.connected() && !worker.busy(), qPrintable(QStringLiteral("after open %1").arg(round)));
            worker.jobs()->run([](DbConnection &connection) { connection.close(); });
            QVERIFY2(!worker.connected() && !worker.busy(), qPrintable(QStringLiteral("after close %1").arg(round)));
        }
    }

    void aWaiterThatGivesUpIsReleasedAtOnce()
    {
        const auto restore = qScopeGuard([] { clearErpStandInHangs(); });
        ErpFixture erp(ErpProduct::Wexel, m_dir.path(), {}, QStringLiteral("Hanging"));
        DatabaseWorker worker;
        const DbConnectionSettings params = erp.connectionSettings();
        worker.jobs()->run([params](DbConnection &connection) { openErpConnection(connection, params, 0); });
        setErpStandInHang(QStringLiteral("from Company"));
        std::atomic_bool cancelled{false};
        QElapsedTimer clock;
        std::atomic_bool aborted{false};
        QScopedPointer<QThread> waiter(QThread::create([&] {
            try {
                worker.jobs()->run(
                    [](DbConnection &connection) {
                        runErpQuery(connection, QStringLiteral("select CompNo from Company"));
                    },
                    [&] { return cancelled.load(); });
            } catch (const SilentAbort &) {
                aborted = true;
            }
        }));
        waiter->start();
        QTRY_COMPARE(erpStandInHanging(), 1);
        QVERIFY(worker.busy());
        clock.start();
        cancelled = true;
        QVERIFY(waiter->wait(2000));
        QVERIFY(aborted);
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(erpStandInHanging(), 1); // the statement itself still waits on the worker
        clearErpStandInHangs();
        QTRY_VERIFY(!worker.busy());
    }

    void anEndedWorkerRefusesJobs()
    {
        auto worker = std::make_unique<DatabaseWorker>();
        const std::shared_ptr<DatabaseJobQueue> jobs = worker->jobs();
        worker.reset();
        QVERIFY_THROWS_EXCEPTION(Exception, jobs->run([](DbConnection &) {}));
        jobs->post([](DbConnection &) {}); // dropped, not queued for nobody
        QVERIFY(!jobs->busy());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseWorker)
#include "test_database_worker.moc"
