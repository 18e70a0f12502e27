// The publishing thread and its cycles: the pause and how soon a stop is seen, the local cycle over the ERP
// stand-in against the platform simulator (statements, batches of 500, request fields as received) and the
// online cycle's page requests, reply checks and failures.

#include "core/AutoPublishItems.h"
#include "core/PublishingWorker.h"
#include "platform/db/DbConnection.h"
#include "platform/net/MultipartForm.h"
#include "tests/autopub/AutoPublishTestKit.h"
#include "tests/support/CoreTestSupport.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tools/platform-sim/SimOnlineErp.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registers ErpKind with Qt's meta-type system so it can serve as a QTest data column, then drives
// PublishingWorker through data-driven cases. Each test builds a worker, points it at a SimSession
// (and, for local cycles, at an ErpFixture database), starts its thread, and waits with waitUntil
// or QTRY_COMPARE until the simulator has recorded requests. It stops the thread with stopMs and
// only then inspects what was recorded. A CycleLog attached before start collects each cycle's
// report and each end reason, where an empty string means no failure or a plain stop.
Q_DECLARE_METATYPE(ErpKind)

class TestPublishingWorker : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

  private slots:
    // Selected once for the whole run, before any case; the per-case state is reset in init.
    void initTestCase() { useErpStandIn(); }
    void init()
    {
        // A new temporary directory per case gives each ErpFixture its own files; replacing the
        // unique_ptr destroys the previous directory.
        m_dir = std::make_unique<QTemporaryDir>();
        // Cleared so that the statement filters and failure checks in each case count only that
        // case's own thread.
        clearErpStandInStatements();
        clearErpStandInFailures();
    }

    void connectionParameters_data()
    {
        // The integer handed to the worker's constructor; the rows pair 0 with operating-system
        // authentication and 2 with user name and password.
        QTest::addColumn<int>("verifyType");
        QTest::addColumn<DbConnectionSettings>("settings");
        // Both expected settings share driver, server and database without blanks, while the
        // constructor below receives them padded, so the comparison expects trimmed values.
        const DbConnectionSettings target{.driver = DbDriver::SqlServer, .server = "nowhere", .database = "db"};
        DbConnectionSettings windows = target;
        windows.osAuthentication = true;
        DbConnectionSettings sqlServer = target;
        sqlServer.userName = QStringLiteral("sa");
        sqlServer.password = QStringLiteral("secret");
        // The Windows row expects no user name or password even though the constructor is given
        // them.
        QTest::newRow("Windows authentication") << 0 << windows;
        QTest::newRow("SQL Server authentication") << 2 << sqlServer;
    }
    void connectionParameters()
    {
        QFETCH(int, verifyType);
        QFETCH(DbConnectionSettings, settings);
        // The server, database, user and password strings are padded with blanks on purpose, to
        // show they are trimmed.
        PublishingWorker thread(QString(), QString(), QStringLiteral(" nowhere "), QStringLiteral(" db "), verifyType,
                                QStringLiteral(" sa "), QStringLiteral(" secret "));
        // No such stand-in database: reported through the answer only.
        QVERIFY(!openedConnection(thread).isEmpty());
        // Equality covers both the trimmed texts and which credentials are kept for the chosen
        // verify type.
        QCOMPARE(thread.connectionSettings(), settings);
    }

    void pauseAndStop_data()
    {
        // Period in milliseconds, written straight into the worker's settings.
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("cycles"); // seen before the thread is stopped
        // 36000000 ms is ten hours, so only the immediate first cycle can appear while the test
        // runs.
        QTest::newRow("ten hours: one cycle, then the pause") << 36000000 << 1;
        // At 150 ms the pause rounds up to 200 ms, so three page requests fit well inside the
        // ten-second wait.
        QTest::newRow("150 ms: cycles 200 ms apart") << 150 << 3;
    }
    void pauseAndStop()
    {
        QFETCH(int, period);
        QFETCH(int, cycles);
        SimSession sim;
        QVERIFY(sim.started());
        // An empty page with total 0 limits each online cycle to one page request and one empty
        // upload.
        sim->setReply(QStringLiteral("PartsInfo/findPageQelPartsInfo.do"),
                      replyWithBody(R"({"success":true,"total":0,"root":[]})"));
        // Built with no server or database; the ERP kind and login address are set directly on the
        // members below.
        PublishingWorker thread(QStringLiteral("S1"), QStringLiteral("u"), QStringLiteral("W1"), QString(), QString());
        thread.m_erpKind = ErpKind::OnlineErp;
        thread.m_loginUrl = sim->baseUrl() + QLatin1Char('/');
        thread.m_settings.periodMs = period;
        // Started before the thread so that the elapsed time bounds how many cycles could have
        // run.
        QElapsedTimer running;
        running.start();
        thread.start();
        const auto pages = [&] {
            return int(sim->requests(QStringLiteral("PartsInfo/findPageQelPartsInfo.do")).size());
        };
        // The first cycle runs at once: its page request and its empty batch; later ones wait for the period.
        QVERIFY(waitUntil(
            [&] { return sim->requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool")).size() >= 1; },
            5000));
        // Each cycle makes exactly one page request here, so the page count is the cycle count.
        QVERIFY(waitUntil([&] { return pages() >= cycles; }, 10000));
        QTest::qWait(300); // a pause that is kept shows no further cycle here
        // However slow the machine, cycles are never closer than the period rounded up to 100 ms steps.
        const int seen = pages();
        // Worked bound: with period 150 the divisor is 200, so after 650 ms at most 1 + 3 = 4 page
        // requests may be seen; with ten hours the bound stays 1.
        QVERIFY2(seen <= 1 + int(running.elapsed() / (period + 50)), qPrintable(QString::number(seen)));
        QVERIFY(stopMs(thread) < 1000); // the pause ends at the stop, not at the end of the period
        // The page listed no parts, so the first upload carried an empty data array rather than
        // being skipped.
        QCOMPARE(dataOf(sim->requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool")).first()),
                 QJsonArray());
    }

    void noCycleKindOnlyPauses()
    {
        // With no ERP kind set, there is no cycle to run, and the thread only waits out its
        // period.
        PublishingWorker thread{QString(), QString(), QString(), QString(), QString()};
        thread.m_erpKind = std::nullopt;
        thread.m_settings.periodMs = 36000000;
        thread.start();
        QTest::qWait(150);
        // After 150 ms the thread is still inside its ten-hour pause rather than finished.
        QVERIFY(!thread.hasEnded());
        QVERIFY(stopMs(thread) < 1000); // the stop does not wait for the period
    }

    void freeingAnUnstartedThreadDoesNotWait()
    {
        QElapsedTimer timer;
        timer.start();
        // Deleting a worker that was never started must take under 50 ms, so destruction does not
        // wait for a period or a thread that never ran.
        delete new PublishingWorker(QString(), QString(), QString(), QString(), QString());
        QVERIFY(timer.elapsed() < 50);
    }

    void localCycleBatchesOf500_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<int>("published");
        // Each string is appended to the expected ending of the page statement at the same
        // position.
        QTest::addColumn<QStringList>("offsets");
        // Item count of each upload request, in the order the uploads arrived.
        QTest::addColumn<QList<int>>("batches");
        // Whether the first item of every batch carries the issaling key.
        QTest::addColumn<bool>("isOnSale");
        QTest::newRow("maker's ERP, 500 parts")
            << ErpKind::Wexel << 500 << QStringList{" 0 "} << QList<int>{500} << true;
        QTest::newRow("maker's ERP, 501 parts")
            << ErpKind::Wexel << 501 << QStringList{"0", "500"} << QList<int>{500, 1} << false;
        QTest::newRow("SiHui, 1200 parts")
            << ErpKind::SiHui << 1200 << QStringList{"0", "500", "1000"} << QList<int>{500, 500, 200} << false;
        QTest::newRow("Bossed other, 3 parts")
            << ErpKind::BossedOther << 3 << QStringList{" 0 "} << QList<int>{3} << true;
        // With no published parts, the cycle issues no page statement and no upload at all.
        QTest::newRow("Bossed WD, none published") << ErpKind::BossedWd << 0 << QStringList{} << QList<int>{} << false;
    }
    void localCycleBatchesOf500()
    {
        QFETCH(ErpKind, kind);
        QFETCH(int, published);
        QFETCH(QStringList, offsets);
        QFETCH(QList<int>, batches);
        QFETCH(bool, isOnSale);
        SimSession sim;
        QVERIFY(sim.started());
        ErpFixtureOptions options;
        options.withSyncState = true;
        ErpFixture erp(erpProductOf(kind), m_dir->path(), options);
        erp.addParts(published, 2);
        // A null thread from localThread fails the case here instead of crashing below.
        auto thread = localThread(erp, kind);
        QVERIFY(thread);
        CycleLog log;
        // Attached before start so that the first cycle's report is not missed.
        log.attach(*thread);
        thread->start();
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        // The count statement shows that the cycle has begun reading the database.
        QVERIFY(waitUntil(
            [&] { return erpStandInStatements().filter(QStringLiteral("select count(1) total")).size() >= 1; }));
        // When no batch is expected, 300 ms gives an unwanted upload time to appear before the
        // counts are checked.
        QTest::qWait(batches.isEmpty() ? 300 : 0);
        QVERIFY(waitUntil([&] { return sim->requests(path).size() >= batches.size(); }));
        // A further 200 ms lets any surplus page or upload arrive, so the exact counts below also
        // catch extra requests.
        QTest::qWait(200);
        QVERIFY(stopMs(*thread) < 1000);              // the stop does not wait for the period
        QCOMPARE(log.ends(), QStringList{QString()}); // stopped, not ended by an error

        // Page statements are kept in execution order, so the index matches the offset list.
        const QStringList pages = erpStandInStatements().filter(QStringLiteral("select top 500 * from tempList"));
        QCOMPARE(pages.size(), offsets.size());
        for (int i = 0; i < offsets.size(); ++i)
            QVERIFY2(
                pages.at(i).endsWith(QStringLiteral(" select top 500 * from tempList where RowNo >  ") + offsets.at(i)),
                qPrintable(pages.at(i).right(60)));
        const QList<SimRequest> requests = sim->requests(path);
        QCOMPARE(requests.size(), batches.size());
        for (int i = 0; i < batches.size(); ++i) {
            // Each upload is a multipart form with exactly the data and operator fields, both sent
            // as 8-bit UTF-8 text.
            const QMap<QString, QString> fields = formFields(requests.at(i).body);
            QCOMPARE(fields.keys(), QStringList({"data", "operator"}));
            QCOMPARE(fields.value(QStringLiteral("operator")), QStringLiteral("王五"));
            QVERIFY(requests.at(i).body.contains("Content-Type: text/plain; charset=UTF-8"));
            QVERIFY(requests.at(i).body.contains("Content-Transfer-Encoding: 8bit"));
            const QJsonArray data = dataOf(requests.at(i));
            QCOMPARE(data.size(), batches.at(i));
            QCOMPARE(data.first().toObject().contains(QLatin1String("issaling")), isOnSale);
            // The shop number comes from the fixture's data, not from the worker's constructor.
            QCOMPARE(data.first().toObject().value(QLatin1String("shopno")).toString(), QStringLiteral("S0001"));
        }
    }

    void localItemValues()
    {
        SimSession sim;
        QVERIFY(sim.started());
        ErpFixtureOptions options;
        options.withSyncState = true;
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), options);
        erp.setSyncState(QStringLiteral("P001"), 2); // stock 5 + 3, prices of C01: 100/90/80
        auto thread = localThread(erp, ErpKind::Wexel);
        QVERIFY(thread);
        thread->m_settings.companyCode = QStringLiteral("C01");
        // SalePrice2 is 90 for C01; 90 × 1.5 gives price 135, and 135 × the stock of 8 gives money
        // 1080.
        thread->m_settings.prices.platformPriceField = QStringLiteral("SalePrice2");
        thread->m_settings.prices.platformPriceRate = 1.5;
        // circlePriceShowType 1 is sent as the string "1"; with no circle price field set,
        // circleprice is 0.
        thread->m_settings.prices.circlePriceShowType = 1;
        thread->start();
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QVERIFY(waitUntil([&] { return sim->requests(path).size() >= 1; }));
        // Stopped before reading, so the recorded requests no longer change.
        stopMs(*thread);
        const QByteArray data = formFields(sim->requests(path).first().body).value(QStringLiteral("data")).toUtf8();
        // Raw bytes are compared, so the key order and the string form of every number are fixed:
        // numbers are sent as JSON strings.
        QCOMPARE(data,
                 QByteArray(R"([{"shopno":"S0001","partno":"P001","stockshowtype":"0","amount":"8","issaling":"-1",)"
                            R"("platpriceshowtype":"0","price":"135","money":"1080","circlepriceshowtype":"1",)"
                            R"("circleprice":"0"}])"));
    }

    // Stock and prices as the database holds them reach the item as the platform has always received them:
    // the stock's own text, the prices multiplied at full precision, a null price as 0.
    void localItemValuesAsRead_data()
    {
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<QVariant>("price");       // SalePrice2 of P001, company C01
        QTest::addColumn<QStringList>("expected"); // amount, price, money, circleprice
        // 2.5 × 19.99 × 1.5 gives price 29.985 and money 74.9625; the circle price uses rate 1 and
        // stays 19.99.
        QTest::newRow("fractions") << QVariant(2.5) << QVariant(19.99)
                                   << QStringList{"2.5", "29.985", "74.9625", "19.99"};
        // All seven decimals survive: 0.1234567 × 15 = 1.8518505.
        QTest::newRow("seven decimal places")
            << QVariant(0.1234567) << QVariant(10) << QStringList{"0.1234567", "15", "1.8518505", "10"};
        // 123456789012 × 3 = 370370367036, which lies beyond 32 bits and is sent without an
        // exponent.
        QTest::newRow("stock beyond 32 bits") << QVariant(qlonglong(123456789012LL)) << QVariant(2)
                                              << QStringList{"123456789012", "3", "370370367036", "2"};
        // A null price becomes 0 for price, money and circleprice, while the stock is still sent.
        QTest::newRow("no price") << QVariant(4) << QVariant() << QStringList{"4", "0", "0", "0"};
    }
    void localItemValuesAsRead()
    {
        QFETCH(QVariant, stock);
        QFETCH(QVariant, price);
        QFETCH(QStringList, expected);
        SimSession sim;
        QVERIFY(sim.started());
        ErpFixtureOptions options;
        options.withSyncState = true;
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), options);
        erp.setSyncState(QStringLiteral("P001"), 2);
        // Bound as parameters, so the null of the "no price" row is stored as NULL.
        erp.exec(QStringLiteral("update PartsStockTotal set Amount = ? where PartNo = 'P001'"), {stock});
        erp.exec(QStringLiteral("update PartsInfoExpandPrice set SalePrice2 = ? where PartNo = 'P001' and "
                                "CompNo = 'C01'"),
                 {price});
        auto thread = localThread(erp, ErpKind::Wexel);
        QVERIFY(thread);
        thread->m_settings.companyCode = QStringLiteral("C01");
        thread->m_settings.prices.platformPriceField = QStringLiteral("SalePrice2");
        thread->m_settings.prices.platformPriceRate = 1.5;
        // The circle price reads the same column at rate 1, so circleprice shows the stored price
        // itself.
        thread->m_settings.prices.circlePriceField = QStringLiteral("SalePrice2");
        thread->m_settings.prices.circlePriceRate = 1;
        thread->start();
        const QString path = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QVERIFY(waitUntil([&] { return sim->requests(path).size() >= 1; }));
        stopMs(*thread);
        const QJsonArray data = dataOf(sim->requests(path).first());
        QCOMPARE(data.size(), 1);
        const QJsonObject item = data.first().toObject();
        QStringList actual;
        // Collected in the same order as the expected column.
        for (const char *key : {"amount", "price", "money", "circleprice"})
            actual << item.value(QLatin1String(key)).toString();
        QCOMPARE(actual, expected);
    }

    // Every reply problem ends the cycle with its reason and leaves the thread running; a row that cannot be
    // read is left out of its batch; a page that fails is asked for again only in the next period.
    void onlineCycle_data()
    {
        // HTTP status of the reply to the first page only.
        QTest::addColumn<int>("page1Status");
        QTest::addColumn<QByteArray>("page1");
        // Page requests expected within the one cycle.
        QTest::addColumn<int>("pageRequests");
        QTest::addColumn<int>("batches");
        QTest::addColumn<int>("items");
        // Text the cycle's report must contain; an empty value means the report must be empty.
        QTest::addColumn<QString>("failure");
        // One readable part with stock 2 and saleprice1 10; at rate 2 this yields price 20 and
        // money 40.
        const QByteArray goodRow = R"({"partno":"A","stockamount":"2","partsInfoExpandPrice":{"saleprice1":"10"}})";
        // total 501 with a limit of 500 needs a second page at start 500; each page gives one
        // upload, and the second is empty.
        QTest::newRow("two pages") << 200 << R"({"success":true,"total":501,"root":[)" + goodRow + "]}" << 2 << 2 << 1
                                   << QString();
        // The service's values count by their text, so a total sent as a string is read all the same.
        QTest::newRow("total as text") << 200 << R"({"success":true,"total":"501","root":[)" + goodRow + "]}" << 2 << 2
                                       << 1 << QString();
        // An unreadable total ends the cycle after the first page, before any upload.
        QTest::newRow("total not an integer") << 200 << QByteArray(R"({"success":true,"total":"5x","root":[]})") << 1
                                              << 0 << 0 << "'5x' is not a valid integer value";
        QTest::newRow("no total") << 200 << QByteArray(R"({"success":true,"root":[]})") << 1 << 0 << 0
                                  << "Field 'total' not found";
        // A success flag given as the string "true" is not accepted, and the report carries the
        // reply's msg.
        QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","msg":"会话已过期","root":[]})") << 1
                                         << 0 << 0 << "在线ERP服务未返回数据：会话已过期";
        QTest::newRow("no root") << 200 << QByteArray(R"({"success":true,"total":0})") << 1 << 0 << 0
                                 << "在线ERP服务的回复无法识别";
        // Status 503 gives the connection failure text, and the page is not requested again in
        // this cycle.
        QTest::newRow("page refused") << 503 << QByteArray() << 1 << 0 << 0 << "无法连接在线ERP服务：";
        // The row without saleprice1 is dropped while the good row is still uploaded, and the
        // report names the dropped part.
        QTest::newRow("price key missing: row left out")
            << 200
            << R"({"success":true,"total":2,"root":[)" + goodRow +
                   R"(,{"partno":"B","stockamount":"2","partsInfoExpandPrice":{}}]})"
            << 1 << 1 << 1 << "1个配件的库存或价格无法读取，已跳过（配件编号 B：Field 'saleprice1' not found）";
        // Here the bad row comes first, so a failure does not stop the rows after it.
        QTest::newRow("stock not a number: row left out")
            << 200
            << R"({"success":true,"total":2,"root":[{"partno":"C","stockamount":"x","partsInfoExpandPrice":{"saleprice1":""}},)" +
                   goodRow + "]}"
            << 1 << 1 << 1
            << "1个配件的库存或价格无法读取，已跳过（配件编号 C：'x' is not a valid floating point value）";
        // Each reason a row cannot be read, with the row's part number where it has one.
        const QList<std::pair<QByteArray, QString>> unreadableRows{
            {"5", "配件编号 ：Invalid row in the parts page"},
            {R"({"partno":"D","stockamount":"2","partsInfoExpandPrice":"x"})",
             "配件编号 D：Invalid price list in the parts page"},
            {R"({"partno":"E","stockamount":true,"partsInfoExpandPrice":{"saleprice1":"1"}})",
             "配件编号 E：Invalid text in the parts page"},
            {R"({"partno":"F","stockamount":"2","partsInfoExpandPrice":{"saleprice1":true}})",
             "配件编号 F：Invalid number in the parts page"},
            {R"({"partno":"G","partsInfoExpandPrice":{"saleprice1":"1"}})",
             "配件编号 G：Field 'stockamount' not found"},
        };
        // Each unreadable row is placed before the good one, so every case expects one page, one
        // upload of one item, and a report naming that reason.
        for (const auto &[row, reason] : unreadableRows)
            QTest::addRow("row left out: %s", qPrintable(reason))
                << 200 << R"({"success":true,"total":2,"root":[)" + row + "," + goodRow + "]}" << 1 << 1 << 1
                << "1个配件的库存或价格无法读取，已跳过（" + reason + "）";
    }
    void onlineCycle()
    {
        QFETCH(int, page1Status);
        QFETCH(QByteArray, page1);
        QFETCH(int, pageRequests);
        QFETCH(int, batches);
        QFETCH(int, items);
        QFETCH(QString, failure);
        SimSession sim;
        QVERIFY(sim.started());
        const QString pagePath = QStringLiteral("PartsInfo/findPageQelPartsInfo.do");
        // Requests with start 0 get this row's status and body; any other start gets an empty
        // page.
        sim->setHandler(pagePath, [page1, page1Status](const SimRequest &request) {
            // Later pages come compressed: they read as any other.
            if (formFields(request.body).value(QStringLiteral("start")) != QLatin1String("0")) {
                SimReply later = replyWithBody(R"({"success":true,"root":[]})");
                later.gzip = true;
                return later;
            }
            SimReply reply = replyWithBody(page1);
            reply.status = page1Status;
            return reply;
        });
        CycleLog log;
        // The account number goes into the address percent-encoded, whatever it holds.
        PublishingWorker thread(QStringLiteral("S1"), QStringLiteral("u"), QStringLiteral("W9 #&"), QString(),
                                QString());
        log.attach(thread);
        thread.m_erpKind = ErpKind::OnlineErp;
        thread.m_loginUrl = sim->baseUrl() + QLatin1Char('/');
        // A ten-hour period keeps the test to exactly one cycle.
        thread.m_settings.periodMs = 36000000;
        thread.m_settings.warehouseCode = QStringLiteral("K1");
        thread.m_settings.companyCode = QStringLiteral("G1");
        // SalePrice1 at rate 2 turns the row's saleprice1 of 10 into price 20.
        thread.m_settings.prices.platformPriceField = QStringLiteral("SalePrice1");
        thread.m_settings.prices.platformPriceRate = 2;
        thread.start();
        // Retries until the first cycle has reported, within QTRY_COMPARE's default timeout.
        QTRY_COMPARE(log.cycles().size(), 1);
        QVERIFY(!thread.hasEnded()); // pausing until the next period
        QVERIFY2(failure.isEmpty() ? log.cycles().first().isEmpty() : log.cycles().first().contains(failure),
                 qPrintable(log.cycles().first()));
        stopMs(thread);
        QCOMPARE(log.ends(), QStringList{QString()});
        const QList<SimRequest> pages = sim->requests(pagePath);
        QCOMPARE(pages.size(), pageRequests);
        // The blank, hash and ampersand arrive as %20, %23 and %26.
        QCOMPARE(pages.first().query, QStringLiteral("wexelno=W9%20%23%26"));
        const QMap<QString, QString> fields = formFields(pages.first().body);
        // The page request filters by sync state 4 and by the warehouse and company codes, and
        // limit is the 500-row page size.
        QCOMPARE(fields.value(QStringLiteral("qelsyncstate")), QStringLiteral("4"));
        QCOMPARE(fields.value(QStringLiteral("stockno")), QStringLiteral("K1"));
        QCOMPARE(fields.value(QStringLiteral("compno")), QStringLiteral("G1"));
        QCOMPARE(fields.value(QStringLiteral("limit")), QStringLiteral("500"));
        if (pageRequests > 1)
            QCOMPARE(formFields(pages.at(1).body).value(QStringLiteral("start")), QStringLiteral("500"));
        const QList<SimRequest> posts = sim->requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool"));
        QCOMPARE(posts.size(), batches);
        if (batches > 0) {
            QCOMPARE(dataOf(posts.first()).size(), items);
            const QJsonObject item = dataOf(posts.first()).first().toObject();
            QCOMPARE(item.value(QLatin1String("partno")).toString(), QStringLiteral("A"));
            // Items read from the online service are sent with issaling "-1".
            QCOMPARE(item.value(QLatin1String("issaling")).toString(), QStringLiteral("-1"));
            QCOMPARE(item.value(QLatin1String("price")).toString(), QStringLiteral("20"));
            QCOMPARE(item.value(QLatin1String("money")).toString(), QStringLiteral("40"));
        }
        // The second page returned no rows, so its upload carries an empty array.
        if (batches > 1)
            QCOMPARE(dataOf(posts.at(1)), QJsonArray());
    }

    // The thread's page requests carry the account exactly as the service knows it.
    void onlineAccountInAddress_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("ampersand") << "A&1";
        QTest::newRow("hash") << "A#1";
        QTest::newRow("blank") << "A 1";
        QTest::newRow("Chinese") << "澄远一号";
    }
    void onlineAccountInAddress()
    {
        QFETCH(QString, account);
        SimSession sim;
        // This case uses the simulator's own online service instead of a fixed reply.
        QVERIFY(sim.started() && sim->startOnlineErp());
        CycleLog log;
        PublishingWorker thread(QStringLiteral("S1"), QStringLiteral("u"), account, QString(), QString());
        log.attach(thread);
        thread.m_erpKind = ErpKind::OnlineErp;
        thread.m_loginUrl = sim->onlineErpBaseUrl() + QLatin1Char('/');
        thread.m_settings.periodMs = 36000000;
        thread.start();
        QTRY_COMPARE(log.cycles().size(), 1);
        stopMs(thread);
        QCOMPARE(log.cycles().first(), QString());
        const QList<SimRequest> pages = sim->requests(QStringLiteral("PartsInfo/findPageQelPartsInfo.do"));
        QCOMPARE(pages.size(), 1);
        // simQueryValue decodes the query, so equality shows the account survives encoding,
        // non-ASCII characters included.
        QCOMPARE(simQueryValue(pages.first(), QStringLiteral("wexelno")), account);
        // One upload shows the cycle ran to completion after the page was read.
        QCOMPARE(sim->requests(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool")).size(), 1);
    }
};

// Runs the test object from main without a GUI application.
QTEST_GUILESS_MAIN(TestPublishingWorker)
#include "test_publishing_worker.moc"
