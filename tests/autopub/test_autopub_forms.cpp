// Starting and stopping automatic publishing from an ERP search form and from the online ERP form: the
// dialog preset from the form, the refusals for missing or failing connection data, the main window's
// indicator on only once the thread started, the form's stop button, the stops of the forms, the main window
// and the tray in any order, and what the indicators say about a failed cycle or a thread that ended.

#include "core/PublishingWorker.h"
#include "platform/widgets/BusyWindow.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpConnection.h"
#include "publishing/OnlineErpSearchForm.h"
#include "shell/MainWindow.h"
#include "shell/ProgramBody.h"
#include "tests/erpforms/ErpFormsTestKit.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include "publishing/PublishingSettingsDialog.h"
#include "ui_PublishingSettingsDialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <QToolButton>
#include <atomic>

Q_DECLARE_METATYPE(ErpProfileKind)

namespace
{
// A thread that ends by an error of its own right after its start, as nothing a cycle meets does.
class TBrokenThread : public PublishingWorker
{
  public:
    TBrokenThread() : PublishingWorker(QString(), QString(), QString(), QString(), QString()) {}

  protected:
    void Execute() override
    {
        if (OnEnd)
            OnEnd(QStringLiteral("内存不足"));
    }
};
} // namespace

class TTestAutoPublishForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestProgramFolder> m_dir;
    std::unique_ptr<TMessageBoxRecorder> m_recorder;
    ProgramBody m_program; // what "退出" tells to end the program
    // The main window owns the publisher; it is never shown here, so it opens no home page.
    std::unique_ptr<MainWindow> m_window;

    bool MainIndicatorOn() const
    {
        return m_window && !m_window->findChild<QWidget *>(QStringLiteral("mainAutoPublishPanel"))->isHidden();
    }
    AutoPublishRunner *Publisher() const { return m_window ? m_window->AutoPublisher() : nullptr; }
    bool Running() const { return Publisher() && Publisher()->Running(); }

    // The online form's account and the simulator's online service, as the account dialog leaves them.
    void UseOnlineAccount(TSimSession &sim)
    {
        TestSession().setOnlineErpUrl(sim->OnlineErpBaseUrl() + QLatin1Char('/'));
        TestSession().setOnlineErpAccount(QStringLiteral("A001"));
        TestSession().signIn({QString(), QString(), QStringLiteral("S77"), QStringLiteral("dealer"), QString()});
        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelNo"), QStringLiteral("A001"));
        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelUser"), QStringLiteral("admin"));
        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelPassword"), QStringLiteral("pw"));
    }

    // Opens the dialog from the form's "自动发布" and presses "开始运行" (the confirmation is answered Yes);
    // a dialog still open after that (a refused start) is cancelled.
    void StartFrom(QWidget &form, QStringList *stockItems = nullptr, bool *priceShown = nullptr)
    {
        WhenModal(QStringLiteral("PublishingSettingsDialog"), [=](QWidget *modal) {
            auto *dialog = static_cast<PublishingSettingsDialog *>(modal);
            if (stockItems)
                *stockItems = ComboItems(dialog->ui->stockFromConfigCombo);
            if (priceShown)
                *priceShown = dialog->ui->priceFromConfigCombo->isVisible();
            dialog->ui->okButton->click();
            if (dialog->isVisible())
                dialog->ui->cancelButton->click();
        });
        Child<QToolButton>(&form, "publishConfigButton")->click();
    }

    // Presses the form's stop button, the confirmation answered with answer.
    void StopFrom(QWidget &form, MessageAnswer answer)
    {
        m_recorder->SetAnswer(answer);
        Child<QToolButton>(&form, "cancelPublishButton")->click();
        m_recorder->SetAnswer(MessageAnswer::Yes);
    }

  private slots:
    void initTestCase()
    {
        UseErpStandIn();
        TestDataModule() = new ErpConnection(this);
    }
    void init()
    {
        m_dir = std::make_unique<TTestProgramFolder>();
        m_recorder = std::make_unique<TMessageBoxRecorder>(MessageAnswer::Yes);
        m_window = std::make_unique<MainWindow>(TestSession(), m_program);
        QDir::setCurrent(m_dir->Path()); // the online form's work database
    }
    void cleanup()
    {
        CloseSharedConnection();
        QPointer<AutoPublishRunner> publisher = Publisher();
        m_window.reset();
        QVERIFY(!publisher);
        m_recorder.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
        TestSession().clearOnlineErp();
        m_program.ResetTerminated();
    }

    void startAndStop_data()
    {
        QTest::addColumn<ErpProfileKind>("kind");
        QTest::addColumn<bool>("priceShown");
        QTest::newRow("maker's ERP") << ErpProfileKind::Wexel << true;
        QTest::newRow("Bossed other series") << ErpProfileKind::BossedOther << false;
    }
    void startAndStop()
    {
        QFETCH(ErpProfileKind, kind);
        QFETCH(bool, priceShown);
        TErpFixture erp(ErpProductOf(kind), m_dir->Path());
        const ErpProfileData &profile = ErpProfile(kind);
        OpenSharedConnection(erp.ConnectionSettings());
        for (const auto &[key, value] : QList<QPair<QString, QString>>{{"Server", erp.Folder()},
                                                                       {"Database", erp.DatabaseName()},
                                                                       {"VerifyType", "1"},
                                                                       {"User_Name", "sa"},
                                                                       {"Password", "secret"}})
            WriteConfigString(profile.SettingsSection, key, value);
        auto form = NewErpSearchForm(kind, Publisher());
        form->show();
        QVERIFY(WaitUntilIdle(form.get()));
        QStringList stockItems;
        bool shown = !priceShown;
        StartFrom(*form, &stockItems, &shown);
        QVERIFY(WaitUntilIdle(form.get())); // the thread's connection is opened while the form waits
        QCOMPARE(shown, priceShown);
        QVERIFY(stockItems.contains(QStringLiteral("全部仓库总数量")));
        QCOMPARE(m_recorder->Texts(), QStringList{"您确定要立即运行自动发布吗?"});
        QVERIFY(MainIndicatorOn());
        QVERIFY(Child<QWidget>(form.get(), "autoPublishPanel")->isVisible());
        QVERIFY(Running());
        const PublishingWorker *thread = Publisher()->Worker();
        QCOMPARE(thread->m_softType, profile.SoftType.toInt());
        QCOMPARE(thread->m_settings.hasPriceSource, priceShown);
        QCOMPARE(thread->m_settings.periodMs, 1800000);

        // A second start from the same form is refused by the dialog while the first runs.
        StartFrom(*form);
        QCOMPARE(m_recorder->Texts().last(), QStringLiteral("自动发布已经开启，您不能重复开启！"));
        QCOMPARE(Publisher()->Worker(), thread);

        m_recorder->Clear();
        StopFrom(*form, MessageAnswer::No);
        QVERIFY(Running() && MainIndicatorOn());
        StopFrom(*form, MessageAnswer::Yes);
        QCOMPARE(m_recorder->Texts(), QStringList({"您确定要停止自动发布吗?", "您确定要停止自动发布吗?"}));
        QTRY_VERIFY(!MainIndicatorOn());
        QVERIFY(!Running());
        QVERIFY(!Child<QWidget>(form.get(), "autoPublishPanel")->isVisible());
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
        TErpFixture erp(TErpProduct::Wexel, m_dir->Path());
        OpenSharedConnection(erp.ConnectionSettings());
        erp.RequireLogin(QStringLiteral("sa"), QStringLiteral("secret"));
        const QString section = ErpProfile(ErpProfileKind::Wexel).SettingsSection;
        WriteConfigString(section, QStringLiteral("Server"), erp.Folder());
        WriteConfigString(section, QStringLiteral("Database"), erp.DatabaseName());
        WriteConfigString(section, QStringLiteral("User_Name"), QStringLiteral("sa"));
        WriteConfigString(section, QStringLiteral("Password"), password);
        auto form = NewErpSearchForm(ErpProfileKind::Wexel, Publisher());
        form->show();
        QVERIFY(WaitUntilIdle(form.get()));
        StartFrom(*form);
        QVERIFY(WaitUntilIdle(form.get()));
        QCOMPARE(m_recorder->Texts().last(), message);
        QCOMPARE(m_recorder->Calls().last().Caption, QStringLiteral("警告"));
        QVERIFY(!MainIndicatorOn());
        QVERIFY(!Running());
        QVERIFY(!Child<QWidget>(form.get(), "autoPublishPanel")->isVisible());
        QVERIFY(!FindWindow<PublishingSettingsDialog>());
    }

    // The online form starts a thread on the signed-in account that runs a cycle against the service and
    // the platform right away; its stop button ends it.
    void onlineStartAndStop()
    {
        TSimSession sim;
        QVERIFY(sim.Started() && sim->StartOnlineErp());
        UseOnlineAccount(sim);
        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelPassword"), QString());
        WriteConfigInteger(QStringLiteral("UserConfig"), QStringLiteral("IntervalPeriodIndex"), 3);

        OnlineErpSearchForm form(TestSession(), nullptr, Publisher());
        form.show();
        QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the lists are in
        auto *panel = Child<QWidget>(&form, "autoPublishPanel");
        QVERIFY(!panel->isVisible());

        // Without the account's password nothing starts and the main window hears nothing.
        QStringList stockItems;
        bool priceShown = false;
        StartFrom(form, &stockItems, &priceShown);
        QCOMPARE(stockItems,
                 (QStringList{QStringLiteral("全部仓库总数量"), QStringLiteral("总仓"), QStringLiteral("门店仓")}));
        QVERIFY(priceShown);
        QCOMPARE(m_recorder->Texts().last(), QStringLiteral("无法获取远程服务连接信息！"));
        QCOMPARE(m_recorder->Calls().last().Caption, QStringLiteral("警告"));
        QVERIFY(!MainIndicatorOn());
        QVERIFY(!Running() && !panel->isVisible() && !FindWindow<PublishingSettingsDialog>());

        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelPassword"), QStringLiteral("pw"));
        m_recorder->Clear();
        StartFrom(form);
        QCOMPARE(m_recorder->Texts(), QStringList{"您确定要立即运行自动发布吗?"});
        QVERIFY(MainIndicatorOn());
        QVERIFY(panel->isVisible());
        QVERIFY(Running());
        const PublishingWorker *thread = Publisher()->Worker();
        QCOMPARE(thread->m_softType, 3);
        QCOMPARE(thread->m_loginUrl, TestSession().onlineErpUrl());
        QCOMPARE(thread->m_settings.periodMs, 3600000);
        QCOMPARE(thread->m_settings.companyCode, QStringLiteral("C01"));
        QVERIFY(thread->m_settings.warehouseCode.isEmpty()); // all warehouses
        QVERIFY(thread->m_settings.hasPriceSource);
        // The rest of the dialog's settings arrive as the dialog left them.
        QCOMPARE(thread->m_settings.periodIndex, 3);
        QCOMPARE(thread->m_settings.platformPriceLevel, QStringLiteral("SalePrice1"));
        QCOMPARE(thread->m_settings.platformPriceRate, 1.0);
        QCOMPARE(thread->m_settings.circlePriceLevel, QStringLiteral("SalePrice1"));
        QCOMPARE(thread->m_settings.stockAmountType, 0);

        // The first cycle: the service's page of parts, then the batch to the platform.
        const QString pagePath = QStringLiteral("PartsInfo/findPageQelPartsInfo.do");
        const QString postPath = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QTRY_VERIFY_WITH_TIMEOUT(!sim->Requests(postPath).isEmpty(), 10000);
        const QList<SimRequest> pages = sim->Requests(pagePath);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().Query, QStringLiteral("wexelno=A001"));
        const QList<SimRequest> posts = sim->Requests(postPath);
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts.first().Body.contains(R"("shopno":"S77")"));
        QVERIFY(posts.first().Body.contains("dealer"));

        // A second start is refused by the dialog while the first runs.
        StartFrom(form);
        QCOMPARE(m_recorder->Texts().last(), QStringLiteral("自动发布已经开启，您不能重复开启！"));
        QCOMPARE(Publisher()->Worker(), thread);

        StopFrom(form, MessageAnswer::No);
        QVERIFY(Running() && panel->isVisible() && MainIndicatorOn());
        QElapsedTimer timer;
        timer.start();
        StopFrom(form, MessageAnswer::Yes);
        QTRY_VERIFY(!MainIndicatorOn());
        QVERIFY(timer.elapsed() < 1000); // the thread was pausing
        QVERIFY(!Running() && !panel->isVisible());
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
        TSimSession sim;
        QVERIFY(sim.Started() && sim->StartOnlineErp());
        UseOnlineAccount(sim);
        OnlineErpSearchForm form(TestSession(), nullptr, Publisher());
        form.show();
        QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the lists are in
        StartFrom(form);
        QVERIFY(Running());
        auto *panel = Child<QWidget>(&form, "autoPublishPanel");
        QVERIFY(panel->isVisible() && MainIndicatorOn());
        for (const QString &stop : stops) {
            if (stop == QLatin1String("main")) {
                Child<QToolButton>(m_window.get(), "mainCancelPublishButton")->click();
            } else if (stop == QLatin1String("form")) {
                StopFrom(form, MessageAnswer::Yes);
            } else if (stop == QLatin1String("exit")) {
                m_window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
                QVERIFY(m_program.Terminated());
                m_window.reset(); // what the program body does once the message loop has ended
            } else if (stop == QLatin1String("gone")) {
                m_window.reset();
            } else {
                // Opened while publishing runs, it shows the indicator and its stop acts on the same thread.
                OnlineErpSearchForm second(TestSession(), nullptr, Publisher());
                second.show();
                QTRY_VERIFY(!BusyWindow::isBusy(&second));
                auto *secondPanel = Child<QWidget>(&second, "autoPublishPanel");
                QVERIFY(secondPanel->isVisible());
                StopFrom(second, MessageAnswer::Yes);
                QTRY_VERIFY(!secondPanel->isVisible());
            }
            QTRY_VERIFY(!Running());
            QVERIFY(!panel->isVisible());
            QVERIFY(!MainIndicatorOn());
        }
        // A new start after all that is accepted and runs.
        if (m_window) {
            StartFrom(form);
            QVERIFY(Running() && panel->isVisible() && MainIndicatorOn());
            Publisher()->StopAndWait();
        }
    }

    // The ERP database stops answering in the middle of a cycle: "取消发布" returns at once, the indicators
    // say that publishing is stopping, and they go off once the statement's time limit has ended the thread.
    // Meanwhile the thread stays the one registered, so no second one starts beside it.
    void stopWhileAStatementNeverAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("the form's 取消发布") << QStringLiteral("form");
        QTest::newRow("the main window's 取消发布") << QStringLiteral("main");
        QTest::newRow("退出 from the tray") << QStringLiteral("exit");
    }
    void stopWhileAStatementNeverAnswers()
    {
        QFETCH(QString, button);
        const int limitSeconds = 2;
        Publisher()->SetStatementLimitSeconds(limitSeconds);
        const auto restore = qScopeGuard([] { ClearErpStandInHangs(); });
        TErpFixtureOptions options;
        options.WithSyncState = true;
        TErpFixture erp(TErpProduct::Wexel, m_dir->Path(), options);
        OpenSharedConnection(erp.ConnectionSettings());
        const QString section = ErpProfile(ErpProfileKind::Wexel).SettingsSection;
        for (const auto &[key, value] : QList<QPair<QString, QString>>{{"Server", erp.Folder()},
                                                                       {"Database", erp.DatabaseName()},
                                                                       {"User_Name", "sa"},
                                                                       {"Password", "secret"}})
            WriteConfigString(section, key, value);
        // The publishing cycle's count of published parts is the statement that never answers.
        SetErpStandInHang(QStringLiteral("QelSyncState = 1 or PartsInfo.QelSyncState = 2"));
        auto form = NewErpSearchForm(ErpProfileKind::Wexel, Publisher());
        form->show();
        QVERIFY(WaitUntilIdle(form.get()));
        StartFrom(*form);
        QVERIFY(WaitUntilIdle(form.get()));
        QVERIFY(Running());
        QTRY_COMPARE(ErpStandInHanging(), 1);

        auto *panel = Child<QWidget>(form.get(), "autoPublishPanel");
        auto *mainPanel = Child<QWidget>(m_window.get(), "mainAutoPublishPanel");
        QElapsedTimer timer;
        timer.start();
        if (button == QLatin1String("exit")) {
            // The program's end waits for the thread, as long as the statement's limit, never for good.
            m_window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
            QPointer<AutoPublishRunner> publisher = Publisher();
            m_window.reset(); // what the program body does once the message loop has ended
            QVERIFY(!publisher);
            QCOMPARE(ErpStandInHanging(), 0);
            QVERIFY2(timer.elapsed() < (limitSeconds + 3) * 1000, qPrintable(QString::number(timer.elapsed())));
            return;
        }
        if (button == QLatin1String("main"))
            Child<QToolButton>(m_window.get(), "mainCancelPublishButton")->click();
        else
            StopFrom(*form, MessageAnswer::Yes);
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        const QString stopping = QStringLiteral("正在停止自动发布…");
        QVERIFY(panel->isVisible() && MainIndicatorOn());
        QCOMPARE(panel->toolTip(), stopping);
        QCOMPARE(Child<QWidget>(form.get(), "autoPublishLabel")->toolTip(), stopping);
        QCOMPARE(mainPanel->toolTip(), stopping);
        QVERIFY(Running() && Publisher()->Stopping());
        StartFrom(*form);
        QCOMPARE(m_recorder->Texts().last(), QStringLiteral("自动发布已经开启，您不能重复开启！"));

        QTRY_VERIFY_WITH_TIMEOUT(!MainIndicatorOn(), 10000);
        QVERIFY2(timer.elapsed() >= (limitSeconds - 1) * 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!Running() && !panel->isVisible());
        QVERIFY(panel->toolTip().isEmpty() && mainPanel->toolTip().isEmpty());
        QCOMPARE(ErpStandInHanging(), 0);
        // Stopped as asked: the statement's time-out is nothing to tell the dealer about.
        QCOMPARE(m_recorder->Texts(), QStringList({"您确定要立即运行自动发布吗?", "您确定要停止自动发布吗?",
                                                   "自动发布已经开启，您不能重复开启！"}));
    }

    // A failed cycle shows on both indicators and the tray icon until a later cycle goes through; nothing
    // asks the dealer anything meanwhile.
    void failedCycleShowsUntilOneSucceeds()
    {
        TSimSession sim;
        QVERIFY(sim.Started() && sim->StartOnlineErp());
        UseOnlineAccount(sim);
        std::atomic_bool serviceDown{true};
        sim->SetHandler(QStringLiteral("PartsInfo/findPageQelPartsInfo.do"), [&](const SimRequest &) {
            SimReply reply;
            reply.Status = serviceDown ? 503 : 200;
            reply.Body = serviceDown ? QByteArray() : QByteArray(R"({"success":true,"total":0,"root":[]})");
            return reply;
        });
        OnlineErpSearchForm form(TestSession(), nullptr, Publisher());
        auto thread =
            std::make_unique<PublishingWorker>(TestSession().shopNo(), TestSession().userName(), QStringLiteral("A001"),
                                               QStringLiteral("admin"), QStringLiteral("pw"));
        thread->m_softType = 3;
        thread->m_loginUrl = TestSession().onlineErpUrl();
        thread->m_settings.periodMs = 100;
        QSignalSpy failures(Publisher(), &AutoPublishRunner::FailureChanged);
        Publisher()->Start(std::move(thread));
        QVERIFY(failures.wait(10000));
        const QString text = failures.last().first().toString();
        QVERIFY2(text.contains(QStringLiteral("无法连接在线ERP服务")), qPrintable(text));
        QCOMPARE(Child<QWidget>(&form, "autoPublishPanel")->toolTip(), text);
        QCOMPARE(Child<QWidget>(&form, "autoPublishLabel")->toolTip(), text);
        QCOMPARE(Child<QWidget>(m_window.get(), "mainAutoPublishPanel")->toolTip(), text);
        const auto *tray = m_window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"));
        QVERIFY(tray->toolTip().endsWith(text));

        serviceDown = false;
        QTRY_VERIFY_WITH_TIMEOUT(Publisher()->FailureText().isEmpty(), 10000);
        QVERIFY(Child<QWidget>(&form, "autoPublishPanel")->toolTip().isEmpty());
        QVERIFY(Child<QWidget>(m_window.get(), "mainAutoPublishPanel")->toolTip().isEmpty());
        QCOMPARE(tray->toolTip(), m_window->windowTitle());
        QVERIFY(Running());
        QVERIFY(m_recorder->Calls().isEmpty());
        Publisher()->StopAndWait(); // before the service's state goes
    }

    // A thread that ends by an error turns the indicators off and tells the dealer once, although the main
    // window is away in the tray.
    void endedByErrorIsToldOnce()
    {
        OnlineErpSearchForm form(TestSession(), nullptr, Publisher());
        QSignalSpy running(Publisher(), &AutoPublishRunner::RunningChanged);
        Publisher()->Start(std::make_unique<TBrokenThread>());
        QVERIFY(!m_window->isVisible());
        QTRY_COMPARE(running.size(), 2);
        QCOMPARE(running.last().first().toBool(), false);
        QVERIFY(!Running() && !MainIndicatorOn() && Child<QWidget>(&form, "autoPublishPanel")->isHidden());
        QCOMPARE(m_recorder->Texts(), QStringList{"自动发布已停止：内存不足"});
        QCOMPARE(m_recorder->Calls().first().Caption, QStringLiteral("警告"));
        QCOMPARE(m_recorder->Calls().first().Icon, MessageIcon::Warning);
    }
};

QTEST_MAIN(TTestAutoPublishForms)
#include "test_autopub_forms.moc"
