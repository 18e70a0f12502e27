// The publishing thread and its cycles: the pause and how soon a stop is seen, a failing cycle that ends only
// itself (and says why), the local cycle over the ERP stand-in against the platform simulator (statements,
// batches of 500, request fields as received, a database that goes away and comes back) and the online
// cycle's page requests and reply checks.

#include "platform/db/FDConnection.h"
#include "platform/net/Multipart.h"
#include "publishing/AutoPublishItems.h"
#include "publishing/uTimerThread.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

// Runs TTimerThread against a simulated platform session (TSimSession) and an ERP fixture, then
// checks the HTTP requests the simulator recorded and the SQL statements the ERP helpers logged.
// Local helpers turn multipart bodies back into fields and the JSON data array, poll conditions,
// and collect the thread's OnCycleDone and OnEnd reports under a mutex, since those reports arrive
// from the worker thread. Each test sets the thread's public F-fields before Start, waits for
// traffic or reports, and stops it with Terminate and WaitFor. It then asserts on stop time, cycle
// reasons and the recorded traffic. The metatype declaration lets TErpProfileKind serve as a QTest
// data column.
Q_DECLARE_METATYPE(TErpProfileKind)

namespace
{
// The text fields of a multipart body by name (the body's boundary read from its first line).
QMap<QString, QString> FormFields(const QByteArray &body)
{
    // The boundary is the whole first line, leading dashes included, and each part is the text
    // between one occurrence and the next. For example,
    // "--b\r\n...name=\"data\"\r\n\r\n[]\r\n--b--" gives the field data = "[]". Parts with no name
    // or no blank line are skipped, and a repeated name keeps the last value because QMap::insert
    // replaces.
    QMap<QString, QString> fields;
    const QByteArray boundary = body.left(body.indexOf("\r\n"));
    qsizetype at = 0;
    // The closing boundary has no later boundary after it, so the loop ends there through the
    // break.
    while ((at = body.indexOf(boundary, at)) >= 0) {
        at += boundary.size();
        const qsizetype next = body.indexOf(boundary, at);
        if (next < 0)
            break;
        const QByteArray part = body.mid(at, next - at);
        const qsizetype nameAt = part.indexOf("name=\"");
        const qsizetype bodyAt = part.indexOf("\r\n\r\n");
        if (nameAt >= 0 && bodyAt >= 0) {
            // The 6 is the length of the name=" prefix. The value starts after the first blank
            // line, so any per-part headers are passed over.
            const qsizetype nameEnd = part.indexOf('"', nameAt + 6);
            QByteArray value = part.mid(bodyAt + 4);
            value.chop(2); // the line break before the next boundary
            fields.insert(QString::fromUtf8(part.mid(nameAt + 6, nameEnd - nameAt - 6)), QString::fromUtf8(value));
        }
    }
    return fields;
}

QJsonArray DataOf(const TSimRequest &request)
{
    // A missing data field or text that is not a JSON array parses to a document whose array() is
    // empty. Such a body therefore compares equal to QJsonArray().
    return QJsonDocument::fromJson(FormFields(request.Body).value(QStringLiteral("data")).toUtf8()).array();
}

TSimReply Reply(const QByteArray &body)
{
    // Only the body is set; every other reply field keeps its TSimReply default.
    TSimReply reply;
    reply.Body = body;
    return reply;
}

// Polls every 10 ms through QTest::qWait, which also processes events. It returns a final
// evaluation, so a condition met right at the deadline still counts.
bool WaitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// What a thread reported, as it reported it (from its own thread).
class TCycleLog
{
  public:
    // The lambdas capture this, so the log must outlive every run of the thread. Each test
    // declares its log before its thread, so the log is destroyed after it.
    void Attach(TTimerThread &thread)
    {
        thread.OnCycleDone = [this](const QString &error) {
            std::lock_guard<std::mutex> lock(FLock);
            FCycles << error;
        };
        thread.OnEnd = [this](const QString &error) {
            std::lock_guard<std::mutex> lock(FLock);
            FEnds << error;
        };
    }
    // Returns a copy taken under the lock, so the test never reads the lists while the worker
    // appends to them.
    QStringList Cycles() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FCycles;
    }
    QStringList Ends() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FEnds;
    }

  private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex FLock;
    QStringList FCycles; // one entry per cycle: why it failed, empty when it went through
    // The reason each OnEnd report carried. After a plain stop the tests expect exactly one empty
    // entry.
    QStringList FEnds;
};

// Stops the thread and tells how long the stop took.
qint64 StopMs(TTimerThread &thread)
{
    // The timing covers both Terminate and WaitFor, so it measures how soon a pausing thread
    // notices the stop.
    QElapsedTimer timer;
    timer.start();
    thread.Terminate();
    thread.WaitFor();
    return timer.elapsed();
}
} // namespace

class TTestAutoPublishThread : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;

    std::unique_ptr<TTimerThread> LocalThread(const TErpFixture &erp, TErpProfileKind kind)
    {
        // The constructor reports through this out-flag. A failed connection gives nullptr, which
        // the callers check with QVERIFY.
        bool connected = false;
        auto thread = std::make_unique<TTimerThread>(QStringLiteral("S0001"), QStringLiteral("王五"), erp.Folder(),
                                                     erp.DatabaseName(), 1, QStringLiteral("sa"),
                                                     QStringLiteral("secret"), connected);
        if (!connected)
            return nullptr;
        // Wexel maps to 0, SiHui to 2, and every other kind, BossedOther and BossedWD included, to
        // 1.
        thread->FSoftType = kind == TErpProfileKind::Wexel ? 0 : kind == TErpProfileKind::SiHui ? 2 : 1;
        thread->FExistsPrice = kind != TErpProfileKind::BossedOther;
        // A ten-minute pause, so within a test only the first cycle runs unless a caller shortens
        // it.
        thread->FIntervalPeriod = 600000;
        return thread;
    }

    // The maker's ERP with one published part, P001.
    std::unique_ptr<TErpFixture> PublishedErp()
    {
        TErpFixtureOptions options;
        options.WithSyncState = true;
        auto erp = std::make_unique<TErpFixture>(TErpProduct::Wexel, FDir->path(), options);
        erp->SetSyncState(QStringLiteral("P001"), 2);
        return erp;
    }

    // A thread on the maker's ERP whose reports go to log, pausing period ms between cycles.
    std::unique_ptr<TTimerThread> LoggedThread(const TErpFixture &erp, TCycleLog &log, int period = 100)
    {
        auto thread = LocalThread(erp, TErpProfileKind::Wexel);
        if (thread) {
            log.Attach(*thread);
            thread->FIntervalPeriod = period;
        }
        return thread;
    }

  private slots:
    // Runs once for the whole test case, before any test connects to a database.
    void initTestCase() { UseErpStandIn(); }
    void init()
    {
        // Each test gets a fresh directory; reassigning the pointer deletes the previous one.
        FDir = std::make_unique<QTemporaryDir>();
        ClearErpStandInStatements();
        ClearErpStandInFailures();
    }

    void connectionParameters_data()
    {
        QTest::addColumn<int>("verifyType");
        QTest::addColumn<QStringList>("tail");
        // Verify type 0 adds only OSAuthent, while type 2 adds the user name and password.
        QTest::newRow("Windows authentication") << 0 << QStringList{"OSAuthent=Yes"};
        QTest::newRow("SQL Server authentication") << 2 << QStringList{"User_Name=sa", "Password=secret"};
    }
    void connectionParameters()
    {
        QFETCH(int, verifyType);
        QFETCH(QStringList, tail);
        // Starts true so the test proves the constructor clears it on failure.
        bool connected = true;
        QElapsedTimer timer;
        timer.start();
        TTimerThread thread(QString(), QString(), QStringLiteral(" nowhere "), QStringLiteral(" db "), verifyType,
                            QStringLiteral(" sa "), QStringLiteral(" secret "), connected);
        QVERIFY(!connected); // no such stand-in database: reported through the flag only
        // The arguments were padded with spaces, and the expected server, database, user and
        // password values appear trimmed.
        QCOMPARE(thread.ConnectionParams(),
                 QStringList({"DriverID=MSSQL", "Pooled=False", "Server=nowhere", "Database=db"}) + tail);
    }

    void pauseAndStop_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("cyclesAtLeast");
        QTest::addColumn<int>("cyclesAtMost");
        // 36000000 ms is ten hours, so exactly one cycle runs and the stop must interrupt the
        // pause.
        QTest::newRow("ten hours: one cycle, then the pause") << 36000000 << 1 << 1;
        QTest::newRow("150 ms: cycles 200 ms apart") << 150 << 2 << 4;
    }
    // FSoftType 3 runs the online cycle, which asks for a page and then posts a batch. A reply
    // with total 0 and an empty root still yields one post, and its data is an empty array.
    void pauseAndStop()
    {
        QFETCH(int, period);
        QFETCH(int, cyclesAtLeast);
        QFETCH(int, cyclesAtMost);
        TSimSession sim;
        QVERIFY(sim.Started());
        sim->SetReply(QStringLiteral("PartsInfo/findPageQelPartsInfo.do"),
                      Reply(R"({"success":true,"total":0,"root":[]})"));
        TTimerThread thread(QStringLiteral("S1"), QStringLiteral("u"), QStringLiteral("W1"), QString(), QString());
        thread.FSoftType = 3;
        // The trailing slash lets the page and upload paths be appended directly to the base URL.
        thread.FLoginUrl = sim->BaseUrl() + QLatin1Char('/');
        thread.FIntervalPeriod = period;
        thread.Start();
        // The first cycle runs at once: its page request and its empty batch.
        QVERIFY(WaitUntil(
            [&] { return sim->Requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool")).size() >= 1; },
            5000));
        // Leaves time for further cycles. With a 150 ms period, between two and four page requests
        // are accepted within this window.
        QTest::qWait(500);
        // Each cycle asks for one page when the total is 0, so page requests count cycles.
        const int cycles = int(sim->Requests(QStringLiteral("PartsInfo/findPageQelPartsInfo.do")).size());
        QVERIFY2(cycles >= cyclesAtLeast && cycles <= cyclesAtMost, qPrintable(QString::number(cycles)));
        // Even during a ten-hour pause, the stop must be seen in under 250 ms.
        QVERIFY(StopMs(thread) < 250);
        QCOMPARE(DataOf(sim->Requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool")).first()),
                 QJsonArray());
    }

    void noCycleKindOnlyPauses()
    {
        TTimerThread thread{QString(), QString(), QString(), QString(), QString()};
        // No thread kind mapped in this file uses 4. The thread must stay alive, pausing, and stop
        // within 150 ms.
        thread.FSoftType = 4;
        thread.FIntervalPeriod = 36000000;
        thread.Start();
        QTest::qWait(150);
        QVERIFY(!thread.Finished());
        QVERIFY(StopMs(thread) <= 150);
    }

    void freeingAnUnstartedThreadDoesNotWait()
    {
        QElapsedTimer timer;
        timer.start();
        // The thread was never started, so the destructor must return at once rather than wait out
        // a pause.
        delete new TTimerThread(QString(), QString(), QString(), QString(), QString());
        QVERIFY(timer.elapsed() < 50);
    }

    void localCycleBatchesOf500_data()
    {
        QTest::addColumn<TErpProfileKind>("kind");
        QTest::addColumn<int>("published");
        QTest::addColumn<QStringList>("offsets");
        QTest::addColumn<QList<int>>("batches");
        QTest::addColumn<bool>("isSaling");
        // Offsets are matched as the literal tail of each page statement, spacing included.
        // Batches give each post's item count, and isSaling says whether the first item carries an
        // issaling key.
        QTest::newRow("maker's ERP, 500 parts")
            << TErpProfileKind::Wexel << 500 << QStringList{" 0 "} << QList<int>{500} << true;
        QTest::newRow("maker's ERP, 501 parts")
            << TErpProfileKind::Wexel << 501 << QStringList{"0", "500"} << QList<int>{500, 1} << false;
        // For 1200 parts, the pages start after rows 0, 500 and 1000 and carry 500, 500 and 200
        // items.
        QTest::newRow("SiHui, 1200 parts")
            << TErpProfileKind::SiHui << 1200 << QStringList{"0", "500", "1000"} << QList<int>{500, 500, 200} << false;
        QTest::newRow("Bossed other, 3 parts")
            << TErpProfileKind::BossedOther << 3 << QStringList{" 0 "} << QList<int>{3} << true;
        // With no published parts, there is no page statement and no post.
        QTest::newRow("Bossed WD, none published")
            << TErpProfileKind::BossedWD << 0 << QStringList{} << QList<int>{} << false;
    }
    void localCycleBatchesOf500()
    {
        QFETCH(TErpProfileKind, kind);
        QFETCH(int, published);
        QFETCH(QStringList, offsets);
        QFETCH(QList<int>, batches);
        QFETCH(bool, isSaling);
        TSimSession sim;
        QVERIFY(sim.Started());
        TErpFixtureOptions options;
        options.WithSyncState = true;
        TErpFixture erp(ErpProductOf(kind), FDir->path(), options);
        erp.AddParts(published, 2);
        auto thread = LocalThread(erp, kind);
        QVERIFY(thread);
        thread->Start();
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QVERIFY(WaitUntil(
            [&] { return ErpStandInStatements().filter(QStringLiteral("select count(1) total")).size() >= 1; }));
        // When no post is expected, it waits 300 ms first, so that a wrong post would already have
        // shown up before the count.
        QTest::qWait(batches.isEmpty() ? 300 : 0);
        QVERIFY(WaitUntil([&] { return sim->Requests(path).size() >= batches.size(); }));
        // Gives extra posts a chance to arrive, so that the exact counts below catch too many as
        // well as too few.
        QTest::qWait(200);
        QVERIFY(StopMs(*thread) < 250);
        QVERIFY(!thread->FatalException());

        const QStringList pages = ErpStandInStatements().filter(QStringLiteral("select top 500 * from tempList"));
        QCOMPARE(pages.size(), offsets.size());
        for (int i = 0; i < offsets.size(); ++i)
            QVERIFY2(
                pages.at(i).endsWith(QStringLiteral(" select top 500 * from tempList where RowNo >  ") + offsets.at(i)),
                qPrintable(pages.at(i).right(60)));
        const QList<TSimRequest> requests = sim->Requests(path);
        QCOMPARE(requests.size(), batches.size());
        for (int i = 0; i < batches.size(); ++i) {
            const QMap<QString, QString> fields = FormFields(requests.at(i).Body);
            // QMap keys come out sorted, so this requires exactly these two fields and no others.
            QCOMPARE(fields.keys(), QStringList({"data", "operator"}));
            QCOMPARE(fields.value(QStringLiteral("operator")), QStringLiteral("王五"));
            // Each part is sent as UTF-8 text with 8-bit transfer encoding, so non-ASCII values
            // such as the operator arrive unchanged.
            QVERIFY(requests.at(i).Body.contains("Content-Type: text/plain; charset=UTF-8"));
            QVERIFY(requests.at(i).Body.contains("Content-Transfer-Encoding: 8bit"));
            const QJsonArray data = DataOf(requests.at(i));
            QCOMPARE(data.size(), batches.at(i));
            QCOMPARE(data.first().toObject().contains(QLatin1String("issaling")), isSaling);
            QCOMPARE(data.first().toObject().value(QLatin1String("shopno")).toString(), QStringLiteral("S0001"));
        }
    }

    void localItemValues()
    {
        TSimSession sim;
        QVERIFY(sim.Started());
        TErpFixtureOptions options;
        options.WithSyncState = true;
        TErpFixture erp(TErpProduct::Wexel, FDir->path(), options);
        // The numbers behind the expected body are: amount 5 + 3 = 8, price 90 × 1.5 = 135
        // (SalePrice2 of C01), and money 135 × 8 = 1080.
        erp.SetSyncState(QStringLiteral("P001"), 2); // stock 5 + 3, prices of C01: 100/90/80
        auto thread = LocalThread(erp, TErpProfileKind::Wexel);
        QVERIFY(thread);
        thread->FCompNo = QStringLiteral("C01");
        thread->FPlatPriceField = QStringLiteral("SalePrice2");
        thread->FSyncPlatPriceRate = 1.5;
        // Type 1 appears as circlepriceshowtype "1" with circleprice "0".
        thread->FSyncCirclePriceType = 1;
        thread->Start();
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QVERIFY(WaitUntil([&] { return sim->Requests(path).size() >= 1; }));
        StopMs(*thread);
        const QByteArray data = FormFields(sim->Requests(path).first().Body).value(QStringLiteral("data")).toUtf8();
        // The whole body is compared byte for byte, so key order and the quoting of numbers as
        // strings are fixed.
        QCOMPARE(data,
                 QByteArray(R"([{"shopno":"S0001","partno":"P001","stockshowtype":"0","amount":"8","issaling":"-1",)"
                            R"("platpriceshowtype":"0","price":"135","money":"1080","circlepriceshowtype":"1",)"
                            R"("circleprice":"0"}])"));
    }

    // A cycle that fails says why and ends; the thread lives on and tries again in the next period.
    void failingCycleEndsOnlyItself()
    {
        TSimSession sim;
        QVERIFY(sim.Started());
        const auto erp = PublishedErp();
        TCycleLog log;
        auto thread = LoggedThread(*erp, log);
        QVERIFY(thread);
        // An unknown stock column makes every cycle's query fail before any batch is built, so
        // nothing is posted. The period is 100 ms, so a second failing cycle follows quickly.
        thread->FCommonFieldConfig.FieldConfigValueStockAmount = QStringLiteral("NoSuchColumn");
        thread->Start();
        QTRY_VERIFY(log.Cycles().size() >= 2);
        // The failed cycle ended only itself; the thread is still running.
        QVERIFY(!thread->Finished());
        QVERIFY2(log.Cycles().first().contains(QStringLiteral("NoSuchColumn")), qPrintable(log.Cycles().first()));
        QVERIFY(sim->Requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool")).isEmpty());
        QVERIFY(StopMs(*thread) < 250);
        QCOMPARE(log.Ends(), QStringList{QString()}); // stopped, not ended by an error
    }

    // The first batch is not taken; the next period sends it again and that one goes through.
    void failingBatchThenAGoodOne_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error") << 500 << QByteArray() << "上传到平台失败：";
        QTest::newRow("refused by the platform")
            << 200 << QByteArray(R"({"success":false,"msg":"店铺已冻结","data":""})")
            << "平台拒绝了自动发布的数据：店铺已冻结";
    }
    void failingBatchThenAGoodOne()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        int posts = 0;
        std::mutex postsLock;
        TSimSession sim;
        QVERIFY(sim.Started());
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        // The first post gets the row's status and body, and every later post gets a success
        // reply. The count is kept under a lock because the simulator calls the handler.
        sim->SetHandler(path, [&](const TSimRequest &) {
            std::lock_guard<std::mutex> lock(postsLock);
            TSimReply reply = Reply(R"({"success":true,"msg":"","data":""})");
            if (posts++ == 0) {
                reply.Status = status;
                reply.Body = body;
            }
            return reply;
        });
        const auto erp = PublishedErp();
        TCycleLog log;
        auto thread = LoggedThread(*erp, log);
        QVERIFY(thread);
        thread->Start();
        QTRY_VERIFY(log.Cycles().size() >= 2);
        StopMs(*thread);
        // The reason for a server error starts with a fixed prefix. A refusal adds the platform's
        // msg after its own prefix.
        QVERIFY2(log.Cycles().first().startsWith(reason), qPrintable(log.Cycles().first()));
        QCOMPARE(log.Cycles().at(1), QString());
        const QList<TSimRequest> requests = sim->Requests(path);
        QVERIFY(requests.size() >= 2);
        // The refused batch is sent again unchanged in the next period.
        QCOMPARE(DataOf(requests.at(1)), DataOf(requests.at(0)));
        QCOMPARE(log.Ends(), QStringList{QString()});
    }

    // The thread's connection is lost mid-session and the database is away for a while: every cycle in
    // between says so, and once it is back the next cycle connects anew and publishes.
    void databaseGoesAwayAndComesBack()
    {
        TSimSession sim;
        QVERIFY(sim.Started());
        const auto erp = PublishedErp();
        TCycleLog log;
        auto thread = LoggedThread(*erp, log);
        QVERIFY(thread);
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        thread->Start();
        QTRY_VERIFY(!log.Cycles().isEmpty());
        QCOMPARE(log.Cycles().first(), QString());

        const QString away = erp->FilePath() + QStringLiteral(".away");
        // The injected failure makes the open connection's count query fail. Renaming the database
        // file makes the following reconnects fail too.
        SetErpStandInFailure(QStringLiteral("select count(1) total"), QStringLiteral("连接已断开"));
        QVERIFY(QFile::rename(erp->FilePath(), away));
        const auto failures = [&] { return log.Cycles().filter(QStringLiteral("无法连接ERP数据库")).size(); };
        QTRY_VERIFY(failures() >= 2);
        // At most one cycle reports the dropped connection. After that the thread tries to open a
        // new connection, and those cycles report that it cannot connect.
        QVERIFY(log.Cycles().filter(QStringLiteral("连接已断开")).size() <= 1); // dropped, then opened anew
        const qsizetype postsWhileAway = sim->Requests(path).size();

        ClearErpStandInFailures();
        QVERIFY(QFile::rename(away, erp->FilePath()));
        // It waits for a cycle that starts after the file is back and ends without a reason, then
        // checks that a post followed.
        const qsizetype cyclesBeforeReturn = log.Cycles().size();
        QTRY_VERIFY(log.Cycles().size() > cyclesBeforeReturn && log.Cycles().last().isEmpty());
        QVERIFY(sim->Requests(path).size() > postsWhileAway);
        QVERIFY(!thread->Finished());
        StopMs(*thread);
    }

    // A part whose stock cannot be read is left out; the rest of its batch still goes, and the cycle says so.
    void rowThatCannotBeReadIsSkipped()
    {
        TSimSession sim;
        QVERIFY(sim.Started());
        const auto erp = PublishedErp();
        // P002 gets sync state 1 and is still posted, while P001's stock becomes unreadable text.
        erp->SetSyncState(QStringLiteral("P002"), 1);
        erp->Exec(QStringLiteral("update PartsStockTotal set Amount = 'abc' where PartNo = 'P001'"));
        TCycleLog log;
        // A ten-minute period leaves exactly one cycle to check.
        auto thread = LoggedThread(*erp, log, 600000);
        QVERIFY(thread);
        thread->FPlatPriceField = QStringLiteral("SalePrice1");
        thread->FSyncPlatPriceRate = 1;
        thread->Start();
        QTRY_VERIFY(!log.Cycles().isEmpty());
        StopMs(*thread);
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QCOMPARE(sim->Requests(path).size(), 1);
        const QJsonArray data = DataOf(sim->Requests(path).first());
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.first().toObject().value(QLatin1String("partno")).toString(), QStringLiteral("P002"));
        // The reason counts the skipped parts and names the first one.
        QVERIFY2(log.Cycles().first().startsWith(QStringLiteral("1个配件的库存或价格无法读取，已跳过（配件编号 P001")),
                 qPrintable(log.Cycles().first()));
    }

    // Every reply problem ends the cycle with its reason and leaves the thread running; a row that cannot be
    // read is left out of its batch; a page that fails is asked for again only in the next period.
    void onlineCycle_data()
    {
        QTest::addColumn<int>("page1Status");
        QTest::addColumn<QByteArray>("page1");
        QTest::addColumn<int>("pageRequests");
        QTest::addColumn<int>("batches");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("failure");
        const QByteArray goodRow = R"({"partno":"A","stockamount":"2","partsInfoExpandPrice":{"saleprice1":"10"}})";
        // A total of 501 needs two pages, at start 0 and 500. The second page is empty, so two
        // batches go out, the second with no items.
        QTest::newRow("two pages") << 200 << R"({"success":true,"total":501,"root":[)" + goodRow + "]}" << 2 << 2 << 1
                                   << QString();
        // The service's values count by their text, so a total sent as a string is read all the same.
        QTest::newRow("total as text") << 200 << R"({"success":true,"total":"501","root":[)" + goodRow + "]}" << 2 << 2
                                       << 1 << QString();
        // The failure reason quotes the value that could not be read as an integer.
        QTest::newRow("total not an integer")
            << 200 << QByteArray(R"({"success":true,"total":"5x","root":[]})") << 1 << 0 << 0 << "'5x'";
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","msg":"会话已过期","root":[]})") << 1
                                         << 0 << 0 << "在线ERP服务未返回数据：会话已过期";
        QTest::newRow("no root") << 200 << QByteArray(R"({"success":true,"total":0})") << 1 << 0 << 0
                                 << "在线ERP服务的回复无法识别";
        // A 503 on the first page ends the cycle without a post, and the page is not asked for
        // again within the period.
        QTest::newRow("page refused") << 503 << QByteArray() << 1 << 0 << 0 << "无法连接在线ERP服务：";
        QTest::newRow("price key missing: row left out")
            << 200
            << R"({"success":true,"total":2,"root":[)" + goodRow +
                   R"(,{"partno":"B","stockamount":"2","partsInfoExpandPrice":{}}]})"
            << 1 << 1 << 1 << "1个配件的库存或价格无法读取，已跳过（配件编号 B：";
        QTest::newRow("stock not a number: row left out")
            << 200
            << R"({"success":true,"total":2,"root":[{"partno":"C","stockamount":"x","partsInfoExpandPrice":{"saleprice1":""}},)" +
                   goodRow + "]}"
            << 1 << 1 << 1 << "1个配件的库存或价格无法读取，已跳过（配件编号 C：";
    }
    void onlineCycle()
    {
        QFETCH(int, page1Status);
        QFETCH(QByteArray, page1);
        QFETCH(int, pageRequests);
        QFETCH(int, batches);
        QFETCH(int, items);
        QFETCH(QString, failure);
        TSimSession sim;
        QVERIFY(sim.Started());
        const QString pagePath = QStringLiteral("PartsInfo/findPageQelPartsInfo.do");
        // Only the request with start 0 gets the row's reply and status; any later page gets an
        // empty root.
        sim->SetHandler(pagePath, [page1, page1Status](const TSimRequest &request) {
            if (FormFields(request.Body).value(QStringLiteral("start")) != QLatin1String("0"))
                return Reply(R"({"success":true,"root":[]})");
            TSimReply reply = Reply(page1);
            reply.Status = page1Status;
            return reply;
        });
        TCycleLog log;
        // The account number goes into the address percent-encoded, whatever it holds.
        TTimerThread thread(QStringLiteral("S1"), QStringLiteral("u"), QStringLiteral("W9 #&"), QString(), QString());
        log.Attach(thread);
        thread.FSoftType = 3;
        thread.FLoginUrl = sim->BaseUrl() + QLatin1Char('/');
        // Ten hours, so only the first cycle is observed.
        thread.FIntervalPeriod = 36000000;
        thread.FStockNo = QStringLiteral("K1");
        thread.FCompNo = QStringLiteral("G1");
        thread.FPlatPriceField = QStringLiteral("SalePrice1");
        // The expected values come from a rate of 2: price 10 × 2 = 20, and money 20 × stock 2 =
        // 40.
        thread.FSyncPlatPriceRate = 2;
        thread.Start();
        QTRY_COMPARE(log.Cycles().size(), 1);
        QVERIFY(!thread.Finished()); // pausing until the next period
        QVERIFY2(failure.isEmpty() ? log.Cycles().first().isEmpty() : log.Cycles().first().contains(failure),
                 qPrintable(log.Cycles().first()));
        StopMs(thread);
        QCOMPARE(log.Ends(), QStringList{QString()});
        const QList<TSimRequest> pages = sim->Requests(pagePath);
        QCOMPARE(pages.size(), pageRequests);
        // The space, # and & in the account number become %20, %23 and %26.
        QCOMPARE(pages.first().Query, QStringLiteral("wexelno=W9%20%23%26"));
        const QMap<QString, QString> fields = FormFields(pages.first().Body);
        // Every page request asks for sync state 4 with 500 rows per page, limited to the given
        // stock and company numbers.
        QCOMPARE(fields.value(QStringLiteral("qelsyncstate")), QStringLiteral("4"));
        QCOMPARE(fields.value(QStringLiteral("stockno")), QStringLiteral("K1"));
        QCOMPARE(fields.value(QStringLiteral("compno")), QStringLiteral("G1"));
        QCOMPARE(fields.value(QStringLiteral("limit")), QStringLiteral("500"));
        if (pageRequests > 1)
            QCOMPARE(FormFields(pages.at(1).Body).value(QStringLiteral("start")), QStringLiteral("500"));
        const QList<TSimRequest> posts = sim->Requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool"));
        QCOMPARE(posts.size(), batches);
        if (batches > 0) {
            QCOMPARE(DataOf(posts.first()).size(), items);
            const QJsonObject item = DataOf(posts.first()).first().toObject();
            QCOMPARE(item.value(QLatin1String("partno")).toString(), QStringLiteral("A"));
            // Online items carry issaling "-1", as the local item in localItemValues does.
            QCOMPARE(item.value(QLatin1String("issaling")).toString(), QStringLiteral("-1"));
            QCOMPARE(item.value(QLatin1String("price")).toString(), QStringLiteral("20"));
            QCOMPARE(item.value(QLatin1String("money")).toString(), QStringLiteral("40"));
        }
        if (batches > 1)
            QCOMPARE(DataOf(posts.at(1)), QJsonArray());
    }
};

QTEST_MAIN(TTestAutoPublishThread)
#include "test_autopub_thread.moc"
