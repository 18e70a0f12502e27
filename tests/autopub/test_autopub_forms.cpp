// Starting and stopping automatic publishing from an ERP search form and from the online ERP form: the
// dialog preset from the form, the refusals for missing or failing connection data, WM_AUTOPUBLISHSTATE to
// the main window's handle only after the thread started, the registration, and the form's stop button.

#include "platform/winapi/Messages.h"
#include "publishing/ComboValues.h"
#include "publishing/uDataModule.h"
#include "publishing/uSearchTargetDataForNetWexel.h"
#include "publishing/uTimerThread.h"
#include "shell/uVantrelTool.h"
#include "tests/erpforms/ErpFormsTestKit.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include "publishing/uPublishConfig.h"
#include "ui_FrmPublishConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

Q_DECLARE_METATYPE(TErpProfileKind)

namespace
{
// Stands in for the main window: records the last parameter of every WM_AUTOPUBLISHSTATE.
class TStateReceiver : public QWidget
{
  public:
    QList<qintptr> States;

  protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::Type(WM_AUTOPUBLISHSTATE)) {
            States << qintptr(static_cast<TMessageEvent *>(e)->LParam);
            return true;
        }
        return QWidget::event(e);
    }
};
} // namespace

class TTestAutoPublishForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestProgramFolder> FDir;
    std::unique_ptr<TMessageBoxRecorder> FRecorder;
    std::unique_ptr<TStateReceiver> FReceiver;

    // Opens the dialog from the form's "自动发布" and presses "开始运行" (the confirmation is answered Yes);
    // a dialog still open after that (a refused start) is cancelled.
    void StartFrom(QWidget &form, QStringList *stockItems = nullptr, bool *priceShown = nullptr)
    {
        WhenModal(QStringLiteral("FrmPublishConfig"), [=](QWidget *modal) {
            auto *dialog = static_cast<TFrmPublishConfig *>(modal);
            if (stockItems)
                *stockItems = ComboItems(dialog->ui->rzCmbStockFromConfig);
            if (priceShown)
                *priceShown = dialog->ui->rzCmbPriceFromConfig->isVisible();
            dialog->ui->rzBmpBtnOk->click();
            if (dialog->isVisible())
                dialog->ui->rzBmpBtnCancel->click();
        });
        Child<QToolButton>(&form, "rzBitBtnPublishConfig")->click();
    }

    // Presses the form's stop button, the confirmation answered with answer.
    void StopFrom(QWidget &form, int answer)
    {
        FRecorder->SetAnswer(answer);
        Child<QToolButton>(&form, "rzToolBtnCanelPublish")->click();
        FRecorder->SetAnswer(IDYES);
    }

  private slots:
    void initTestCase()
    {
        UseErpStandIn();
        DataModule1 = new TDataModule1(this);
    }
    void init()
    {
        FDir = std::make_unique<TTestProgramFolder>();
        FRecorder = std::make_unique<TMessageBoxRecorder>(IDYES);
        FReceiver = std::make_unique<TStateReceiver>();
        MainFormHandle = FReceiver.get();
    }
    void cleanup()
    {
        DataModule1->fDConnectionCommon->Close();
        delete std::exchange(GlobalTimerThread, nullptr);
        FRecorder.reset();
        FReceiver.reset();
        FDir.reset();
    }

    void startAndStop_data()
    {
        QTest::addColumn<TErpProfileKind>("kind");
        QTest::addColumn<bool>("priceShown");
        QTest::newRow("maker's ERP") << TErpProfileKind::Wexel << true;
        QTest::newRow("Bossed other series") << TErpProfileKind::BossedOther << false;
    }
    void startAndStop()
    {
        QFETCH(TErpProfileKind, kind);
        QFETCH(bool, priceShown);
        TErpFixture erp(ErpProductOf(kind), FDir->Path());
        const TErpProfile &profile = ErpProfile(kind);
        DataModule1->fDConnectionCommon->Params = erp.ConnectionParams();
        DataModule1->fDConnectionCommon->Open();
        for (const auto &[key, value] : QList<QPair<QString, QString>>{{"Server", erp.Folder()},
                                                                       {"Database", erp.DatabaseName()},
                                                                       {"VerifyType", "1"},
                                                                       {"User_Name", "sa"},
                                                                       {"Password", "secret"}})
            WriteConfigString(profile.SettingsSection, key, value);
        auto form = NewErpSearchForm(kind);
        form->show();
        QStringList stockItems;
        bool shown = !priceShown;
        StartFrom(*form, &stockItems, &shown);
        QCOMPARE(shown, priceShown);
        QVERIFY(stockItems.contains(QStringLiteral("全部仓库总数量")));
        QCOMPARE(FRecorder->Texts(), QStringList{"您确定要立即运行自动发布吗?"});
        QCOMPARE(FReceiver->States, QList<qintptr>{1});
        QVERIFY(Child<QWidget>(form.get(), "rzPanelAutoPublish")->isVisible());
        QVERIFY(GlobalTimerThread && GlobalTimerThread == form->TimerThread);
        QCOMPARE(GlobalTimerThread->FSoftType, profile.SoftType.toInt());
        QCOMPARE(GlobalTimerThread->FExistsPrice, priceShown);
        QCOMPARE(GlobalTimerThread->FIntervalPeriod, 1800000);

        // A second start from the same form is refused by the dialog while the first runs.
        StartFrom(*form);
        QCOMPARE(FRecorder->Texts().last(), QStringLiteral("自动发布已经开启，您不能重复开启！"));
        QCOMPARE(FReceiver->States, QList<qintptr>{1});

        FRecorder->Clear();
        StopFrom(*form, IDNO);
        QVERIFY(GlobalTimerThread);
        StopFrom(*form, IDYES);
        QCOMPARE(FRecorder->Texts(), QStringList({"您确定要停止自动发布吗?", "您确定要停止自动发布吗?"}));
        QCOMPARE(FReceiver->States, QList<qintptr>({1, 0}));
        QVERIFY(!GlobalTimerThread);
        QVERIFY(!form->TimerThread);
        QVERIFY(!Child<QWidget>(form.get(), "rzPanelAutoPublish")->isVisible());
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
        TErpFixture erp(TErpProduct::Wexel, FDir->Path());
        DataModule1->fDConnectionCommon->Params = erp.ConnectionParams();
        DataModule1->fDConnectionCommon->Open();
        erp.RequireLogin(QStringLiteral("sa"), QStringLiteral("secret"));
        const QString section = ErpProfile(TErpProfileKind::Wexel).SettingsSection;
        WriteConfigString(section, QStringLiteral("Server"), erp.Folder());
        WriteConfigString(section, QStringLiteral("Database"), erp.DatabaseName());
        WriteConfigString(section, QStringLiteral("User_Name"), QStringLiteral("sa"));
        WriteConfigString(section, QStringLiteral("Password"), password);
        auto form = NewErpSearchForm(TErpProfileKind::Wexel);
        form->show();
        StartFrom(*form);
        QCOMPARE(FRecorder->Texts().last(), message);
        QCOMPARE(FRecorder->Calls().last().Caption, QStringLiteral("警告"));
        QVERIFY(FReceiver->States.isEmpty());
        QVERIFY(!GlobalTimerThread);
        QVERIFY(!form->TimerThread);
        QVERIFY(!Child<QWidget>(form.get(), "rzPanelAutoPublish")->isVisible());
        QVERIFY(!FrmPublishConfig);
    }

    // The online form starts a thread on the signed-in account that runs a cycle against the service and
    // the platform right away; its stop button ends it.
    void onlineStartAndStop()
    {
        TSimSession sim;
        QVERIFY(sim.Started() && sim->StartOnlineErp());
        const QString oldCurrent = QDir::currentPath();
        QDir::setCurrent(FDir->Path()); // the form's work database
        struct TRestore {
            QString Current;
            ~TRestore()
            {
                QDir::setCurrent(Current);
                GlobalLoginUrl.clear();
                GlobalWexelNo.clear();
            }
        } restore{oldCurrent};
        GlobalLoginUrl = sim->OnlineErpBaseUrl() + QLatin1Char('/');
        GlobalWexelNo = QStringLiteral("A001");
        GlobalShopNo = QStringLiteral("S77");
        GlobalUserName = QStringLiteral("dealer");
        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelNo"), QStringLiteral("A001"));
        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelUser"), QStringLiteral("admin"));
        WriteConfigInteger(QStringLiteral("UserConfig"), QStringLiteral("IntervalPeriodIndex"), 3);

        TFrmSearchTargetDataForNetWexel form;
        form.show();
        auto *panel = Child<QWidget>(&form, "rzPanelAutoPublish");
        QVERIFY(!panel->isVisible());

        // Without the account's password nothing starts and the main window hears nothing.
        QStringList stockItems;
        bool priceShown = false;
        StartFrom(form, &stockItems, &priceShown);
        QCOMPARE(stockItems,
                 (QStringList{QStringLiteral("全部仓库总数量"), QStringLiteral("总仓"), QStringLiteral("门店仓")}));
        QVERIFY(priceShown);
        QCOMPARE(FRecorder->Texts().last(), QStringLiteral("无法获取远程服务连接信息！"));
        QCOMPARE(FRecorder->Calls().last().Caption, QStringLiteral("警告"));
        QVERIFY(FReceiver->States.isEmpty());
        QVERIFY(!GlobalTimerThread && !form.TimerThread && !panel->isVisible() && !FrmPublishConfig);

        WriteConfigString(QStringLiteral("Net_Wexel"), QStringLiteral("WexelPassword"), QStringLiteral("pw"));
        FRecorder->Clear();
        StartFrom(form);
        QCOMPARE(FRecorder->Texts(), QStringList{"您确定要立即运行自动发布吗?"});
        QCOMPARE(FReceiver->States, QList<qintptr>{1});
        QVERIFY(panel->isVisible());
        QVERIFY(GlobalTimerThread && GlobalTimerThread == form.TimerThread);
        QCOMPARE(GlobalTimerThread->FSoftType, 3);
        QCOMPARE(GlobalTimerThread->FLoginUrl, GlobalLoginUrl);
        QCOMPARE(GlobalTimerThread->FIntervalPeriod, 3600000);
        QCOMPARE(GlobalTimerThread->FCompNo, QStringLiteral("C01"));
        QVERIFY(GlobalTimerThread->FStockNo.isEmpty()); // all warehouses
        QVERIFY(GlobalTimerThread->FExistsPrice);

        // The first cycle: the service's page of parts, then the batch to the platform.
        const QString pagePath = QStringLiteral("PartsInfo/findPageQelPartsInfo.do");
        const QString postPath = QStringLiteral("uploadtool/parts/autoSyncPartStockByTool");
        QElapsedTimer timer;
        timer.start();
        while (sim->Requests(postPath).isEmpty() && timer.elapsed() < 10000)
            QTest::qWait(20);
        const QList<TSimRequest> pages = sim->Requests(pagePath);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().Query, QStringLiteral("wexelno=A001"));
        const QList<TSimRequest> posts = sim->Requests(postPath);
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts.first().Body.contains(R"("shopno":"S77")"));
        QVERIFY(posts.first().Body.contains("dealer"));

        // A second start is refused by the dialog while the first runs.
        StartFrom(form);
        QCOMPARE(FRecorder->Texts().last(), QStringLiteral("自动发布已经开启，您不能重复开启！"));
        QCOMPARE(FReceiver->States, QList<qintptr>{1});

        StopFrom(form, IDNO);
        QVERIFY(GlobalTimerThread && panel->isVisible());
        timer.restart();
        StopFrom(form, IDYES);
        QVERIFY(timer.elapsed() < 1000); // the thread was pausing
        QCOMPARE(FReceiver->States, QList<qintptr>({1, 0}));
        QVERIFY(!GlobalTimerThread && !form.TimerThread && !panel->isVisible());
    }
};

QTEST_MAIN(TTestAutoPublishForms)
#include "test_autopub_forms.moc"
