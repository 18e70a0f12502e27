// The worker that owns a database connection: jobs run in the order handed, on the thread that opened the
// connection, and answer on the thread that made the worker; an answer whose context went is dropped while
// the job still runs; an ended worker refuses jobs instead of leaving their answers out.

#include "core/ErpConnectParams.h"
#include "core/ErpPartsQueries.h"
#include "platform/base/Exception.h"
#include "platform/db/DatabaseWorker.h"
#include "platform/db/DbConnection.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/JobWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>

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
        runAndWait(*jobs, [params](DbConnection &connection) { require(openErpConnection(connection, params, 0)); });
        QVERIFY(worker.connected());
        clearErpStandInStatements();
        QThread *openedOn = nullptr;
        jobs->post([&openedOn](DbConnection &connection) {
            openedOn = QThread::currentThread();
            require(runErpCommand(connection, QStringLiteral("update PartsInfo set PartName = 'a'")));
        });
        const int parts = callAndWait<int>(*jobs, [](DbConnection &connection) {
            const ErpQueryResult count =
                valueOf(runErpQuery(connection, QStringLiteral("select count(1) total from PartsInfo ")));
            return int(erpValueInteger(valueOf(erpFirstValue(count, QStringLiteral("total")))));
        });
        QCOMPARE(parts, 3);
        QCOMPARE(erpStandInStatements(),
                 (QStringList{"update PartsInfo set PartName = 'a'", "select count(1) total from PartsInfo "}));
        QVERIFY(openedOn && openedOn != QThread::currentThread());
        QVERIFY(!worker.busy());
        // An exception that escapes a job reaches the answer.
        QVERIFY_THROWS_EXCEPTION(Exception, runAndWait(*jobs, [](DbConnection &connection) {
                                     require(runErpCommand(connection, QStringLiteral("select * from NoSuchTable")));
                                 }));
    }

    // An answer comes back on the thread that made the worker, and what the worker tells of its connection and
    // its jobs is up to date by then: a form that asks right after a connect or a statement must not read the
    // state from before it.
    void anAnswerReadsTheStateAfterItsJob()
    {
        ErpFixture erp(ErpProduct::Wexel, m_dir.path(), {}, QStringLiteral("Rounds"));
        DatabaseWorker worker;
        const DbConnectionSettings params = erp.connectionSettings();
        QStringList wrong;
        int answers = 0;
        QEventLoop loop;
        std::function<void(int)> round = [&](int left) {
            if (left == 0) {
                loop.quit();
                return;
            }
            worker.jobs()->run(
                [params](DbConnection &connection) { require(openErpConnection(connection, params, 0)); }, nullptr,
                [&, left](const Outcome &ran, std::exception_ptr error) {
                    ++answers;
                    if (!ran.goesOn() || error || !worker.connected() || worker.busy() ||
                        QThread::currentThread() != thread())
                        wrong << QStringLiteral("after open %1").arg(left);
                    worker.jobs()->run([](DbConnection &connection) { connection.close(); }, nullptr,
                                       [&, left](const Outcome &, std::exception_ptr) {
                                           ++answers;
                                           if (worker.connected() || worker.busy())
                                               wrong << QStringLiteral("after close %1").arg(left);
                                           round(left - 1);
                                       });
                });
        };
        round(500);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(answers, 1000);
        QCOMPARE(wrong, QStringList());
    }

    // Handing a job never waits for it; an answer whose context has gone is dropped, while its statement
    // still runs to its end on the worker.
    void anAnswerWhoseContextWentIsDropped()
    {
        const auto restore = qScopeGuard([] { clearErpStandInHangs(); });
        ErpFixture erp(ErpProduct::Wexel, m_dir.path(), {}, QStringLiteral("Hanging"));
        DatabaseWorker worker;
        const DbConnectionSettings params = erp.connectionSettings();
        runAndWait(*worker.jobs(),
                   [params](DbConnection &connection) { require(openErpConnection(connection, params, 0)); });
        setErpStandInHang(QStringLiteral("from Company"));
        auto context = std::make_unique<QObject>();
        bool answered = false;
        QElapsedTimer clock;
        clock.start();
        worker.jobs()->run(
            [](DbConnection &connection) {
                static_cast<void>(runErpQuery(connection, QStringLiteral("select CompNo from Company")));
            },
            context.get(), [&](const Outcome &, std::exception_ptr) { answered = true; });
        QVERIFY(clock.elapsed() < 500);
        QTRY_COMPARE(erpStandInHanging(), 1);
        QVERIFY(worker.busy());
        context.reset();
        clearErpStandInHangs();
        QTRY_VERIFY(!worker.busy());
        QCOMPARE(erpStandInHanging(), 0);
        // A later job's answer comes, so the dropped one would have come by then.
        runAndWait(*worker.jobs(), [](DbConnection &) {});
        QVERIFY(!answered);
    }

    void anEndedWorkerRefusesJobs()
    {
        auto worker = std::make_unique<DatabaseWorker>();
        const std::shared_ptr<DatabaseJobQueue> jobs = worker->jobs();
        worker.reset();
        Outcome refusal = Outcome::goOn();
        std::exception_ptr unexpected;
        bool answered = false;
        jobs->run([](DbConnection &) {}, nullptr,
                  [&](const Outcome &ran, std::exception_ptr error) {
                      answered = true;
                      refusal = ran;
                      unexpected = error;
                  });
        QVERIFY(!answered); // the answer is a call of its own, never inside the handing
        QTRY_VERIFY(answered);
        QCOMPARE(refusal, Outcome::defaultError(QStringLiteral("The database connection has been closed")));
        QVERIFY(!unexpected);
        jobs->post([](DbConnection &) {}); // dropped, not queued for nobody
        QVERIFY(!jobs->busy());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseWorker)
#include "test_database_worker.moc"
