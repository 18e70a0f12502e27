// A publishing cycle that fails ends itself, not the thread: it says why, and the next period tries again.
// Played over the ERP stand-in and the platform simulator: a statement that fails, a batch the platform does
// not take, a statement that never answers, a database that goes away and comes back, a part whose stock
// cannot be read.

#include "core/PublishingWorker.h"
#include "tests/autopub/AutoPublishTestKit.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

class TestAutoPublishFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

  private slots:
    void initTestCase() { useErpStandIn(); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        clearErpStandInStatements();
        clearErpStandInFailures();
        clearErpStandInHangs();
    }

    // A cycle that fails says why and ends; the thread lives on and tries again in the next period. A statement
    // that never answers fails too, once the thread's statement time limit has run out.
    void failingCycleEndsOnlyItself_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("mapped column missing") << "column"
                                               << "NoSuchColumn";
        QTest::newRow("statement never answers") << "hang"
                                                 << "Timeout expired";
        // A statement the database refuses: the cycle reports the driver's words and nothing else.
        QTest::newRow("count refused") << "select count(1) total"
                                       << "连接已断开";
        QTest::newRow("page refused") << "select top 500 * from tempList"
                                      << "Invalid object name 'PartsInfo'.";
    }
    void failingCycleEndsOnlyItself()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const auto restore = qScopeGuard([] { clearErpStandInHangs(); });
        SimSession sim;
        QVERIFY(sim.started());
        const auto erp = publishedErp(m_dir->path());
        CycleLog log;
        auto thread = loggedThread(*erp, log, 100, 1);
        QVERIFY(thread);
        const bool refused = fault != QLatin1String("column") && fault != QLatin1String("hang");
        if (fault == QLatin1String("column"))
            thread->m_commonFieldConfig.fieldConfigValueStockAmount = QStringLiteral("NoSuchColumn");
        else if (fault == QLatin1String("hang"))
            setErpStandInHang(QStringLiteral("select count(1) total"));
        else
            setErpStandInFailure(fault, reason);
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(log.cycles().size() >= 2, 10000);
        QVERIFY(!thread->hasEnded());
        QVERIFY2(log.cycles().first().contains(reason), qPrintable(log.cycles().first()));
        if (refused)
            QCOMPARE(log.cycles().first(), erpStandInFailureText(reason));
        QVERIFY(sim->requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool")).isEmpty());
        clearErpStandInHangs();
        QVERIFY(stopMs(*thread) < 1000);              // the stop does not wait for the period
        QCOMPARE(log.ends(), QStringList{QString()}); // stopped, not ended by an error
    }

    // The first batch is not taken; the next period sends it again and that one goes through. The platform
    // may compress its reply: a compressed refusal is a refusal all the same.
    void failingBatchThenAGoodOne_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<QString>("reason");
        const QByteArray refusal = R"({"success":false,"msg":"店铺已冻结","data":""})";
        QTest::newRow("server error") << 500 << QByteArray() << false << "上传到平台失败：";
        QTest::newRow("refused by the platform") << 200 << refusal << false << "平台拒绝了自动发布的数据：店铺已冻结";
        QTest::newRow("refused, compressed") << 200 << refusal << true << "平台拒绝了自动发布的数据：店铺已冻结";
    }
    void failingBatchThenAGoodOne()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, gzip);
        QFETCH(QString, reason);
        int posts = 0;
        std::mutex postsLock;
        SimSession sim;
        QVERIFY(sim.started());
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        sim->setHandler(path, [&](const SimRequest &) {
            std::lock_guard<std::mutex> lock(postsLock);
            SimReply reply = replyWithBody(R"({"success":true,"msg":"","data":""})");
            reply.gzip = true; // the good reply too: a compressed acceptance still counts as one
            if (posts++ == 0) {
                reply.status = status;
                reply.body = body;
                reply.gzip = gzip;
            }
            return reply;
        });
        const auto erp = publishedErp(m_dir->path());
        CycleLog log;
        auto thread = loggedThread(*erp, log);
        QVERIFY(thread);
        thread->start();
        QTRY_VERIFY(log.cycles().size() >= 2);
        stopMs(*thread);
        QVERIFY2(log.cycles().first().startsWith(reason), qPrintable(log.cycles().first()));
        QCOMPARE(log.cycles().at(1), QString());
        const QList<SimRequest> requests = sim->requests(path);
        QVERIFY(requests.size() >= 2);
        QCOMPARE(dataOf(requests.at(1)), dataOf(requests.at(0)));
        QCOMPARE(log.ends(), QStringList{QString()});
    }

    // The thread's connection is lost mid-session and the database is away for a while: every cycle in
    // between says so, and once it is back the next cycle connects anew and publishes.
    void databaseGoesAwayAndComesBack()
    {
        SimSession sim;
        QVERIFY(sim.started());
        const auto erp = publishedErp(m_dir->path());
        CycleLog log;
        auto thread = loggedThread(*erp, log);
        QVERIFY(thread);
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        thread->start();
        QTRY_VERIFY(!log.cycles().isEmpty());
        QCOMPARE(log.cycles().first(), QString());

        const QString away = erp->filePath() + QStringLiteral(".away");
        setErpStandInFailure(QStringLiteral("select count(1) total"), QStringLiteral("连接已断开"));
        QVERIFY(QFile::rename(erp->filePath(), away));
        const auto failures = [&] { return log.cycles().filter(QStringLiteral("无法连接ERP数据库")).size(); };
        QTRY_VERIFY(failures() >= 2);
        QVERIFY(log.cycles().filter(QStringLiteral("连接已断开")).size() <= 1); // dropped, then opened anew
        const qsizetype postsWhileAway = sim->requests(path).size();

        clearErpStandInFailures();
        QVERIFY(QFile::rename(away, erp->filePath()));
        const qsizetype cyclesBeforeReturn = log.cycles().size();
        QTRY_VERIFY(log.cycles().size() > cyclesBeforeReturn && log.cycles().last().isEmpty());
        QVERIFY(sim->requests(path).size() > postsWhileAway);
        QVERIFY(!thread->hasEnded());
        stopMs(*thread);
    }

    // A part whose stock cannot be read is left out; the rest of its batch still goes, and the cycle says so.
    void rowThatCannotBeReadIsSkipped()
    {
        SimSession sim;
        QVERIFY(sim.started());
        const auto erp = publishedErp(m_dir->path());
        erp->setSyncState(QStringLiteral("P002"), 1);
        erp->exec(QStringLiteral("update PartsStockTotal set Amount = 'abc' where PartNo = 'P001'"));
        CycleLog log;
        auto thread = loggedThread(*erp, log, 600000);
        QVERIFY(thread);
        thread->m_settings.prices.platformPriceField = QStringLiteral("SalePrice1");
        thread->m_settings.prices.platformPriceRate = 1;
        thread->start();
        QTRY_VERIFY(!log.cycles().isEmpty());
        stopMs(*thread);
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QCOMPARE(sim->requests(path).size(), 1);
        const QJsonArray data = dataOf(sim->requests(path).first());
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.first().toObject().value(QLatin1String("partno")).toString(), QStringLiteral("P002"));
        QCOMPARE(
            log.cycles().first(),
            QStringLiteral(
                "1个配件的库存或价格无法读取，已跳过（配件编号 P001：'abc' is not a valid floating point value）"));
    }
};

VANTREL_TEST_MAIN(TestAutoPublishFaults)
#include "test_autopub_faults.moc"
