// Starting and stopping automatic publishing from an ERP search form and from the online ERP form: the
// dialog preset from the form, the refusals for missing or failing connection data, the main window's
// indicator on only once the thread started, the form's stop button, the stops of the forms, the main window
// and the tray in any order, and what the indicators say about a failed cycle or a thread that ended.

#include "core/ErpConnectParams.h"
#include "core/PublishingSettings.h"
#include "core/PublishingWorker.h"
#include "core/StoredSettings.h"
#include "platform/base/ThreadLeftovers.h"
#include "platform/widgets/BusyWindow.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpConnection.h"
#include "publishing/OnlineErpSearchForm.h"
#include "shell/MainWindow.h"
#include "shell/ProgramBody.h"
#include "tests/autopub/AutoPublishTestKit.h"
#include "tests/erpforms/ErpFormsTestKit.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include "publishing/PublishingSettingsDialog.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QToolButton>
#include <algorithm>
#include <atomic>

Q_DECLARE_METATYPE(ErpKind)

class TestAutoPublishForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_dir;
    std::unique_ptr<MessageBoxRecorder> m_recorder;
    ProgramBody m_program; // what "退出" tells to end the program
    // The main window owns the publisher; it is never shown here, so it opens no home page.
    std::unique_ptr<MainWindow> m_window;

    bool mainIndicatorOn() const
    {
        return m_window && !m_window->findChild<QWidget *>(QStringLiteral("mainAutoPublishPanel"))->isHidden();
    }
    AutoPublishRunner *currentPublisher() const { return m_window ? m_window->autoPublisher() : nullptr; }
    bool isPublishing() const { return currentPublisher() && currentPublisher()->running(); }

    // The online form's account and the simulator's online service, as the account dialog leaves them.
    void useOnlineAccount(SimSession &sim)
    {
        testSession().setOnlineErpUrl(sim->onlineErpBaseUrl() + QLatin1Char('/'));
        testSession().setOnlineErpAccount(QStringLiteral("A001"));
        testSession().signIn({QString(), QString(), QStringLiteral("S77"), QStringLiteral("dealer"), QString()});
        storeOnlineAccountPassword(QStringLiteral("pw"));
    }

    static void storeOnlineAccountPassword(const QString &password)
    {
        OnlineErpAccountSettings{QStringLiteral("A001"), QStringLiteral("admin"), password}.save();
    }

    // Opens the dialog from the form's "自动发布" and presses "开始运行" (the confirmation is answered Yes);
    // a dialog still open after that (a refused start) is cancelled.
    void startFrom(QWidget &form, QStringList *stockItems = nullptr, bool *priceShown = nullptr)
    {
        whenModal(QStringLiteral("PublishingSettingsDialog"), [=](QWidget *modal) {
            auto *dialog = static_cast<PublishingSettingsDialog *>(modal);
            if (stockItems)
                *stockItems = comboItems(child<QComboBox>(dialog, "stockFromConfigCombo"));
            if (priceShown)
                *priceShown = child<QComboBox>(dialog, "priceFromConfigCombo")->isVisible();
            child<QPushButton>(dialog, "okButton")->click();
            if (dialog->isVisible())
                child<QPushButton>(dialog, "cancelButton")->click();
        });
        child<QToolButton>(&form, "publishConfigButton")->click();
    }

    // Presses the form's stop button, the confirmation answered with answer.
    void stopFrom(QWidget &form, MessageAnswer answer)
    {
        m_recorder->setAnswer(answer);
        child<QToolButton>(&form, "cancelPublishButton")->click();
        m_recorder->setAnswer(MessageAnswer::Yes);
    }

    // An ERP form's connection data, as its connection dialog stores them.
    static void storeConnection(ErpKind kind, const QString &server, const QString &database,
                                const QString &password = QStringLiteral("secret"))
    {
        ErpConnectionSettings{server, database, evtSqlServer, QStringLiteral("sa"), password}.save(
            erpProfile(kind).settingsSection);
    }

    // The maker's ERP form, shown, with publishing started from it (unless the start was refused).
    auto startedWexelForm()
    {
        auto form = newErpSearchForm(ErpKind::Wexel, currentPublisher());
        form->show();
        waitUntilIdle(form.get());
        startFrom(*form);
        waitUntilIdle(form.get());
        return form;
    }

    // The ways a running thread is stopped: the form's and the main window's 取消发布, and 退出 from the tray.
    static void stopRows()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("the form's 取消发布") << QStringLiteral("form");
        QTest::newRow("the main window's 取消发布") << QStringLiteral("main");
        QTest::newRow("退出 from the tray") << QStringLiteral("exit");
    }

    // After a stop that cancelled the cycle's work under way: a new start is taken while the window is still
    // there, and the dealer was told nothing about the stopped cycle.
    bool startTakenAndNothingTold(QWidget &form)
    {
        if (m_window) {
            startFrom(form);
            if (!waitUntilIdle(&form) || !isPublishing())
                return false;
            currentPublisher()->stopForGood();
        }
        const QStringList texts = m_recorder->texts();
        return !texts.contains(QStringLiteral("自动发布已经开启，您不能重复开启！")) &&
               std::none_of(texts.cbegin(), texts.cend(),
                            [](const QString &text) { return text.startsWith(QStringLiteral("自动发布已停止")); });
    }

  private slots:
    void initTestCase()
    {
        useErpStandIn();
        testErpConnection() = new ErpConnection(this);
    }
    void init()
    {
        m_dir = std::make_unique<TestProgramFolder>();
        m_recorder = std::make_unique<MessageBoxRecorder>(MessageAnswer::Yes);
        m_window = std::make_unique<MainWindow>(testSession(), m_program);
        QDir::setCurrent(m_dir->path()); // the online form's work database
    }
    void cleanup()
    {
        closeSharedConnection();
        QPointer<AutoPublishRunner> publisher = currentPublisher();
        m_window.reset();
        QVERIFY(!publisher);
        // A thread let go has ended before what it used goes.
        QTRY_COMPARE_WITH_TIMEOUT(leftoverThreadCount(), 0, 10000);
        m_recorder.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
        testSession().clearOnlineErp();
        m_program.resetTerminated();
    }

    // Without the main window's publisher nothing can stop a thread: none is started, and the start says why.
    void startWithoutPublisher()
    {
        auto thread = std::make_unique<PublishingWorker>(QStringLiteral("S1"), QStringLiteral("u"),
                                                         QStringLiteral("W9"), QString(), QString());
        QPointer<PublishingWorker> worker = thread.get();
        const Outcome started =
            startPublishingWorker(nullptr, std::move(thread), ErpKind::OnlineErp, PublishingSettings{});
        QCOMPARE(started, Outcome::defaultError(QStringLiteral("自动发布无法开启：主窗口已关闭")));
        QVERIFY(!worker);
        QVERIFY(m_recorder->texts().isEmpty());
    }

    void startAndStop_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<bool>("priceShown");
        QTest::newRow("maker's ERP") << ErpKind::Wexel << true;
        QTest::newRow("Bossed other series") << ErpKind::BossedOther << false;
    }
    void startAndStop()
    {
        QFETCH(ErpKind, kind);
        QFETCH(bool, priceShown);
        ErpFixture erp(erpProductOf(kind), m_dir->path());
        const ErpProfileData &profile = erpProfile(kind);
        openSharedConnection(erp.connectionSettings());
        storeConnection(kind, erp.folder(), erp.databaseName());
        auto form = newErpSearchForm(kind, currentPublisher());
        form->show();
        QVERIFY(waitUntilIdle(form.get()));
        QStringList stockItems;
        bool shown = !priceShown;
        startFrom(*form, &stockItems, &shown);
        QVERIFY(waitUntilIdle(form.get())); // the thread's connection is opened while the form waits
        QCOMPARE(shown, priceShown);
        QVERIFY(stockItems.contains(QStringLiteral("全部仓库总数量")));
        QCOMPARE(m_recorder->texts(), QStringList{"您确定要立即运行自动发布吗?"});
        QVERIFY(mainIndicatorOn());
        QVERIFY(child<QWidget>(form.get(), "autoPublishPanel")->isVisible());
        QVERIFY(isPublishing());
        const PublishingWorker *thread = currentPublisher()->worker();
        QVERIFY(thread->m_erpKind == profile.kind);
        QCOMPARE(thread->m_settings.hasPriceSource, priceShown);
        QCOMPARE(thread->m_settings.periodMs, 1800000);

        // A second start from the same form is refused by the dialog while the first runs.
        startFrom(*form);
        QCOMPARE(m_recorder->texts().last(), QStringLiteral("自动发布已经开启，您不能重复开启！"));
        QCOMPARE(currentPublisher()->worker(), thread);

        m_recorder->clear();
        stopFrom(*form, MessageAnswer::No);
        QVERIFY(isPublishing() && mainIndicatorOn());
        stopFrom(*form, MessageAnswer::Yes);
        QCOMPARE(m_recorder->texts(), QStringList({"您确定要停止自动发布吗?", "您确定要停止自动发布吗?"}));
        QTRY_VERIFY(!mainIndicatorOn());
        QVERIFY(!isPublishing());
        QVERIFY(!child<QWidget>(form.get(), "autoPublishPanel")->isVisible());
        QTRY_COMPARE(leftoverThreadCount(), 0); // the thread, once ended, is freed without waiting for the end
    }

    void refusedStarts_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing password") << QString() << "无法获取数据库连接信息！";
        QTest::newRow("connection fails") << "wrong"
                                          << "数据库连接失败！";
    }
    void refusedStarts()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        ErpFixture erp(ErpProduct::Wexel, m_dir->path());
        openSharedConnection(erp.connectionSettings());
        erp.requireLogin(QStringLiteral("sa"), QStringLiteral("secret"));
        storeConnection(ErpKind::Wexel, erp.folder(), erp.databaseName(), password);
        auto form = newErpSearchForm(ErpKind::Wexel, currentPublisher());
        form->show();
        QVERIFY(waitUntilIdle(form.get()));
        startFrom(*form);
        QVERIFY(waitUntilIdle(form.get()));
        QCOMPARE(m_recorder->texts().last(), message);
        QCOMPARE(m_recorder->calls().last().caption, QStringLiteral("警告"));
        QVERIFY(!mainIndicatorOn());
        QVERIFY(!isPublishing());
        QVERIFY(!child<QWidget>(form.get(), "autoPublishPanel")->isVisible());
        QVERIFY(!findWindow<PublishingSettingsDialog>());
    }

    // The online form starts a thread on the signed-in account that runs a cycle against the service and
    // the platform right away; its stop button ends it.
    void onlineStartAndStop()
    {
        SimSession sim;
        QVERIFY(sim.started() && sim->startOnlineErp());
        useOnlineAccount(sim);
        storeOnlineAccountPassword(QString());
        PublishingSettings period;
        period.periodIndex = 3;
        QVERIFY(period.save());

        OnlineErpSearchForm form(testSession(), nullptr, currentPublisher());
        form.show();
        QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the lists are in
        auto *panel = child<QWidget>(&form, "autoPublishPanel");
        QVERIFY(!panel->isVisible());

        // Without the account's password nothing starts and the main window hears nothing.
        QStringList stockItems;
        bool priceShown = false;
        startFrom(form, &stockItems, &priceShown);
        QCOMPARE(stockItems,
                 (QStringList{QStringLiteral("全部仓库总数量"), QStringLiteral("总仓"), QStringLiteral("门店仓")}));
        QVERIFY(priceShown);
        QCOMPARE(m_recorder->texts().last(), QStringLiteral("无法获取远程服务连接信息！"));
        QCOMPARE(m_recorder->calls().last().caption, QStringLiteral("警告"));
        QVERIFY(!mainIndicatorOn());
        QVERIFY(!isPublishing() && !panel->isVisible() && !findWindow<PublishingSettingsDialog>());

        storeOnlineAccountPassword(QStringLiteral("pw"));
        m_recorder->clear();
        startFrom(form);
        QCOMPARE(m_recorder->texts(), QStringList{"您确定要立即运行自动发布吗?"});
        QVERIFY(mainIndicatorOn());
        QVERIFY(panel->isVisible());
        QVERIFY(isPublishing());
        const PublishingWorker *thread = currentPublisher()->worker();
        QVERIFY(thread->m_erpKind == ErpKind::OnlineErp);
        QCOMPARE(thread->m_loginUrl, testSession().onlineErpUrl());
        QCOMPARE(thread->m_settings.periodMs, 3600000);
        QCOMPARE(thread->m_settings.companyCode, QStringLiteral("C01"));
        QVERIFY(thread->m_settings.warehouseCode.isEmpty()); // all warehouses
        QVERIFY(thread->m_settings.hasPriceSource);
        // The rest of the dialog's settings arrive as the dialog left them.
        QCOMPARE(thread->m_settings.periodIndex, 3);
        QCOMPARE(thread->m_settings.prices.platformPriceField, QStringLiteral("SalePrice1"));
        QCOMPARE(thread->m_settings.prices.platformPriceRate, 1.0);
        QCOMPARE(thread->m_settings.prices.circlePriceField, QStringLiteral("SalePrice1"));
        QCOMPARE(thread->m_settings.prices.stockShowType, 0);

        // The first cycle: the service's page of parts, then the batch to the platform.
        const QString pagePath = QStringLiteral("PartsInfo/findPageQelPartsInfo.do");
        const QString postPath = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QTRY_VERIFY_WITH_TIMEOUT(!sim->requests(postPath).isEmpty(), 10000);
        const QList<SimRequest> pages = sim->requests(pagePath);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().query, QStringLiteral("wexelno=A001"));
        const QList<SimRequest> posts = sim->requests(postPath);
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts.first().body.contains(R"("shopno":"S77")"));
        QVERIFY(posts.first().body.contains("dealer"));

        // A second start is refused by the dialog while the first runs.
        startFrom(form);
        QCOMPARE(m_recorder->texts().last(), QStringLiteral("自动发布已经开启，您不能重复开启！"));
        QCOMPARE(currentPublisher()->worker(), thread);

        stopFrom(form, MessageAnswer::No);
        QVERIFY(isPublishing() && panel->isVisible() && mainIndicatorOn());
        QElapsedTimer timer;
        timer.start();
        stopFrom(form, MessageAnswer::Yes);
        QTRY_VERIFY(!mainIndicatorOn());
        QVERIFY(timer.elapsed() < 1000); // the thread was pausing
        QVERIFY(!isPublishing() && !panel->isVisible());
    }

    // However publishing is stopped, and in whatever order the stops come, the thread is stopped and freed
    // once and every indicator goes off (run this under the address sanitizer too).
    void stopsInAnyOrder_data()
    {
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("main window, then form") << QStringList{"main", "form"};
        QTest::newRow("form, then main window") << QStringList{"form", "main"};
        QTest::newRow("tray 退出, then form") << QStringList{"exit", "form"};
        QTest::newRow("main window gone, then form") << QStringList{"gone", "form"};
        QTest::newRow("a second form, then the first") << QStringList{"second", "form"};
    }
    void stopsInAnyOrder()
    {
        QFETCH(QStringList, stops);
        SimSession sim;
        QVERIFY(sim.started() && sim->startOnlineErp());
        useOnlineAccount(sim);
        OnlineErpSearchForm form(testSession(), nullptr, currentPublisher());
        form.show();
        QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the lists are in
        startFrom(form);
        QVERIFY(isPublishing());
        auto *panel = child<QWidget>(&form, "autoPublishPanel");
        QVERIFY(panel->isVisible() && mainIndicatorOn());
        for (const QString &stop : stops) {
            if (stop == QLatin1String("main")) {
                child<QToolButton>(m_window.get(), "mainCancelPublishButton")->click();
            } else if (stop == QLatin1String("form")) {
                stopFrom(form, MessageAnswer::Yes);
            } else if (stop == QLatin1String("exit")) {
                m_window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
                QVERIFY(m_program.terminated());
                m_window.reset(); // what the program body does once the message loop has ended
            } else if (stop == QLatin1String("gone")) {
                m_window.reset();
            } else {
                // Opened while publishing runs, it shows the indicator and its stop acts on the same thread.
                OnlineErpSearchForm second(testSession(), nullptr, currentPublisher());
                second.show();
                QTRY_VERIFY(!BusyWindow::isBusy(&second));
                auto *secondPanel = child<QWidget>(&second, "autoPublishPanel");
                QVERIFY(secondPanel->isVisible());
                stopFrom(second, MessageAnswer::Yes);
                QTRY_VERIFY(!secondPanel->isVisible());
            }
            QTRY_VERIFY(!isPublishing());
            QVERIFY(!panel->isVisible());
            QVERIFY(!mainIndicatorOn());
        }
        // A new start after all that is accepted and runs.
        if (m_window) {
            startFrom(form);
            QVERIFY(isPublishing() && panel->isVisible() && mainIndicatorOn());
            currentPublisher()->stopForGood();
        }
    }

    // The ERP database does not answer the cycle's statement: a stop cancels it, so the thread ends and the
    // indicators go off while the database still holds the statement, and a new start is taken. 退出 lets the
    // thread go without waiting for it; the cancel ends it too.
    void stopWhileAStatementNeverAnswers_data() { stopRows(); }
    // The thread's own connection goes to a server that takes it and never answers: closing the form ends the
    // wait at once, while the login still waits for the server; the thread, never started, gives up at the
    // login time-out and goes without a message, and nothing publishes.
    void closingTheFormWhileTheThreadConnects()
    {
        ErpFixture erp(ErpProduct::Wexel, m_dir->path());
        openSharedConnection(erp.connectionSettings());
        auto form = newErpSearchForm(ErpKind::Wexel, currentPublisher());
        form->show();
        QVERIFY(waitUntilIdle(form.get()));

        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        storeConnection(ErpKind::Wexel, QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()), QStringLiteral("erp"));
        // The thread's connection goes to the server itself, not to the stand-in.
        ScopedEnvironment realDriver("VANTREL_ERP_SQL_DRIVER", QByteArray());
        ScopedEnvironment loginTimeout("VANTREL_MSSQL_LOGIN_TIMEOUT", "8");
        startFrom(*form);
        QTRY_VERIFY(silent.hasPendingConnections());
        QTcpSocket *login = silent.nextPendingConnection();
        QVERIFY(BusyWindow::isBusy(form.get()));

        form.reset();
        QVERIFY(!login->waitForDisconnected(100)); // the login still waits for the server
        QTRY_COMPARE_WITH_TIMEOUT(leftoverThreadCount(), 0, 20000);
        QVERIFY(!isPublishing() && !mainIndicatorOn());
        QCOMPARE(m_recorder->texts(), QStringList{"您确定要立即运行自动发布吗?"});
    }

    // The platform does not answer the cycle's batch: a stop cancels the post, so the thread ends while the post
    // still waits for its answer (well before its deadline), and the indicators go off; a new start is taken.
    // 退出 lets the thread go without waiting for it; it ends on its own.
    void stopWhileAPostNeverAnswers_data() { stopRows(); }
    void stopWhileAPostNeverAnswers()
    {
        QFETCH(QString, button);
        ShortHttpTimeouts timeouts(20, 30);
        SimSession sim;
        QVERIFY(sim.started());
        const QString postPath = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        SimReply hang;
        hang.hang = true;
        sim->setReply(postPath, hang);
        ErpFixtureOptions options;
        options.withSyncState = true;
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), options);
        erp.setSyncState(QStringLiteral("P001"), 2);
        openSharedConnection(erp.connectionSettings());
        storeConnection(ErpKind::Wexel, erp.folder(), erp.databaseName());
        auto form = startedWexelForm();
        QVERIFY(isPublishing());
        QTRY_COMPARE(sim->requests(postPath).size(), 1);

        auto *panel = child<QWidget>(form.get(), "autoPublishPanel");
        if (button == QLatin1String("exit")) {
            m_window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
            QPointer<AutoPublishRunner> publisher = currentPublisher();
            m_window.reset(); // what the program body does once the message loop has ended
            QVERIFY(!publisher);
            QCOMPARE(leftoverThreadCount(), 1); // gone without waiting for the thread
        } else if (button == QLatin1String("main")) {
            child<QToolButton>(m_window.get(), "mainCancelPublishButton")->click();
        } else {
            stopFrom(*form, MessageAnswer::Yes);
        }
        // Ended by the stop, not by the post's own time-outs.
        QTRY_VERIFY_WITH_TIMEOUT(leftoverThreadCount() == 0 && !isPublishing(), 10000);
        QVERIFY(!panel->isVisible() && !mainIndicatorOn());
        QCOMPARE(sim->requests(postPath).size(), 1);
        sim->resetReplies();
        // Stopped as asked: the cancelled post is nothing to tell the dealer about.
        QVERIFY2(startTakenAndNothingTold(*form), qPrintable(m_recorder->texts().join(u'|')));
    }

    void stopWhileAStatementNeverAnswers()
    {
        QFETCH(QString, button);
        const auto restore = qScopeGuard([] { clearErpStandInHangs(); });
        ErpFixtureOptions options;
        options.withSyncState = true;
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), options);
        openSharedConnection(erp.connectionSettings());
        storeConnection(ErpKind::Wexel, erp.folder(), erp.databaseName());
        // The publishing cycle's count of published parts is the statement that never answers.
        setErpStandInHang(QStringLiteral("QelSyncState = 1 or PartsInfo.QelSyncState = 2"));
        auto form = startedWexelForm();
        QVERIFY(isPublishing());
        QTRY_COMPARE(erpStandInHanging(), 1);

        auto *panel = child<QWidget>(form.get(), "autoPublishPanel");
        auto *mainPanel = child<QWidget>(m_window.get(), "mainAutoPublishPanel");
        if (button == QLatin1String("exit")) {
            m_window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
            QPointer<AutoPublishRunner> publisher = currentPublisher();
            m_window.reset(); // what the program body does once the message loop has ended
            QVERIFY(!publisher);
        } else if (button == QLatin1String("main")) {
            child<QToolButton>(m_window.get(), "mainCancelPublishButton")->click();
        } else {
            stopFrom(*form, MessageAnswer::Yes);
        }
        // The stop cancelled the statement: the thread ended while the database still holds it, not at the
        // statement's limit.
        QTRY_VERIFY_WITH_TIMEOUT(leftoverThreadCount() == 0 && !isPublishing(), 10000);
        QCOMPARE(erpStandInHanging(), 0);
        QVERIFY(erpStandInStatements().last().contains(QStringLiteral("QelSyncState = 1")));
        if (m_window) {
            QVERIFY(!panel->isVisible() && !mainIndicatorOn());
            QVERIFY(panel->toolTip().isEmpty() && mainPanel->toolTip().isEmpty());
        }
        clearErpStandInHangs();
        // Stopped as asked: the cancelled statement is nothing to tell the dealer about.
        QVERIFY2(startTakenAndNothingTold(*form), qPrintable(m_recorder->texts().join(u'|')));
    }

    // A failed cycle shows on both indicators and the tray icon until a later cycle goes through; nothing
    // asks the dealer anything meanwhile.
    void failedCycleShowsUntilOneSucceeds()
    {
        SimSession sim;
        QVERIFY(sim.started() && sim->startOnlineErp());
        useOnlineAccount(sim);
        std::atomic_bool serviceDown{true};
        sim->setHandler(QStringLiteral("PartsInfo/findPageQelPartsInfo.do"), [&](const SimRequest &) {
            SimReply reply;
            reply.status = serviceDown ? 503 : 200;
            reply.body = serviceDown ? QByteArray() : QByteArray(R"({"success":true,"total":0,"root":[]})");
            return reply;
        });
        OnlineErpSearchForm form(testSession(), nullptr, currentPublisher());
        auto thread =
            std::make_unique<PublishingWorker>(testSession().shopNo(), testSession().userName(), QStringLiteral("A001"),
                                               QStringLiteral("admin"), QStringLiteral("pw"));
        thread->m_erpKind = ErpKind::OnlineErp;
        thread->m_loginUrl = testSession().onlineErpUrl();
        thread->m_settings.periodMs = 100;
        QSignalSpy failures(currentPublisher(), &AutoPublishRunner::failureChanged);
        QVERIFY(currentPublisher()->start(std::move(thread)).goesOn());
        QVERIFY(failures.wait(10000));
        const QString text = failures.last().first().toString();
        QVERIFY2(text.contains(QStringLiteral("无法连接在线ERP服务")), qPrintable(text));
        QCOMPARE(child<QWidget>(&form, "autoPublishPanel")->toolTip(), text);
        QCOMPARE(child<QWidget>(&form, "autoPublishLabel")->toolTip(), text);
        QCOMPARE(child<QWidget>(m_window.get(), "mainAutoPublishPanel")->toolTip(), text);
        const auto *tray = m_window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"));
        QVERIFY(tray->toolTip().endsWith(text));

        serviceDown = false;
        QTRY_VERIFY_WITH_TIMEOUT(currentPublisher()->failureText().isEmpty(), 10000);
        QVERIFY(child<QWidget>(&form, "autoPublishPanel")->toolTip().isEmpty());
        QVERIFY(child<QWidget>(m_window.get(), "mainAutoPublishPanel")->toolTip().isEmpty());
        QCOMPARE(tray->toolTip(), m_window->windowTitle());
        QVERIFY(isPublishing());
        QVERIFY(m_recorder->calls().isEmpty());
        currentPublisher()->stopForGood(); // before the service's state goes
    }

    // At most one publishing thread runs: a second start is refused with its message, the first stays.
    void secondStartIsRefused()
    {
        QVERIFY(currentPublisher()->start(idleWorker()).goesOn());
        const PublishingWorker *first = currentPublisher()->worker();
        QSignalSpy running(currentPublisher(), &AutoPublishRunner::runningChanged);
        QCOMPARE(currentPublisher()->start(idleWorker()),
                 Outcome::defaultError(QStringLiteral("自动发布已经开启，您不能重复开启！")));
        QCOMPARE(currentPublisher()->worker(), first);
        QVERIFY(running.isEmpty());
        currentPublisher()->stopForGood();
    }

    // A thread that ends by an error turns the indicators off and tells the dealer once, although the main
    // window is away in the tray.
    void endedByErrorIsToldOnce()
    {
        OnlineErpSearchForm form(testSession(), nullptr, currentPublisher());
        QSignalSpy running(currentPublisher(), &AutoPublishRunner::runningChanged);
        auto thread = idleWorker();
        PublishingWorker *worker = thread.get();
        QVERIFY(currentPublisher()->start(std::move(thread)).goesOn());
        // Nothing a cycle meets ends the thread; an error that escapes a cycle does, reported from the thread.
        QMetaObject::invokeMethod(worker, [worker] { emit worker->ended(QStringLiteral("内存不足")); });
        QVERIFY(!m_window->isVisible());
        QTRY_COMPARE(running.size(), 2);
        QCOMPARE(running.last().first().toBool(), false);
        QVERIFY(!isPublishing() && !mainIndicatorOn() && child<QWidget>(&form, "autoPublishPanel")->isHidden());
        QCOMPARE(m_recorder->texts(), QStringList{"自动发布已停止：内存不足"});
        QCOMPARE(m_recorder->calls().first().caption, QStringLiteral("警告"));
        QCOMPARE(m_recorder->calls().first().icon, MessageIcon::Warning);
    }
    // What a thread reported just before it was let go, and had not arrived yet, is dropped: neither the
    // indicators, nor the dealer, nor a thread started since hear of it.
    void reportsOfAThreadLetGo_data()
    {
        QTest::addColumn<bool>("endedByError");
        QTest::addColumn<bool>("startAgain");
        QTest::newRow("a failed cycle") << false << false;
        QTest::newRow("an end by an error") << true << false;
        QTest::newRow("a failed cycle, another thread started") << false << true;
        QTest::newRow("an end by an error, another thread started") << true << true;
    }
    void reportsOfAThreadLetGo()
    {
        QFETCH(bool, endedByError);
        QFETCH(bool, startAgain);
        AutoPublishRunner *publisher = currentPublisher();
        auto thread = idleWorker();
        PublishingWorker *worker = thread.get();
        QVERIFY(publisher->start(std::move(thread)).goesOn());
        // Sent from the thread: queued for the GUI thread, which takes it only once this test waits.
        QVERIFY(QMetaObject::invokeMethod(
            worker,
            [worker, endedByError] {
                if (endedByError)
                    emit worker->ended(QStringLiteral("内存不足"));
                else
                    emit worker->cycleDone(QStringLiteral("网络中断"), QDateTime::currentDateTime());
            },
            Qt::BlockingQueuedConnection));
        QSignalSpy running(publisher, &AutoPublishRunner::runningChanged);
        QSignalSpy failures(publisher, &AutoPublishRunner::failureChanged);
        publisher->stopForGood();
        if (startAgain)
            QVERIFY(publisher->start(idleWorker()).goesOn());
        const PublishingWorker *registered = publisher->worker();
        QTest::qWait(300);
        QCOMPARE(publisher->worker(), registered);
        QCOMPARE(running.size(), startAgain ? 2 : 1);
        QCOMPARE(running.last().first().toBool(), startAgain);
        for (const QList<QVariant> &failure : failures)
            QVERIFY2(!failure.first().toString().contains(QStringLiteral("网络中断")),
                     qPrintable(failure.first().toString()));
        if (!startAgain)
            QCOMPARE(publisher->failureText(), QString());
        QVERIFY2(m_recorder->calls().isEmpty(), qPrintable(m_recorder->texts().join(u'|')));
        publisher->stopForGood();
    }
};

VANTREL_TEST_MAIN(TestAutoPublishForms)
#include "test_autopub_forms.moc"
