#include "browser/BrowserPopup.h"
#include "browser/PlatformHomePage.h"
#include "core/PublishingWorker.h"
#include "gui/NewOrderChannel.h"
#include "gui/MainWindowPageList.h"
#include "gui/SourceChooser.h"
#include "platform/webengine/BrowserEngine.h"
#include "platform/webengine/BrowserView.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/AutoPublishRunner.h"
#include "shell/ProgramBody.h"
#include "shell/MainWindow.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/mainwin/OrderChannelSetup.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWebSocket>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

// A page other than the home page, for what the page book does with pages it may close.
// A real publishing thread with nothing to publish: it only pauses until it is stopped.
static std::unique_ptr<PublishingWorker> IdleWorker()
{
    auto thread = std::make_unique<PublishingWorker>(QString(), QString(), QString(), QString(), QString());
    thread->m_softType = -1;
    thread->m_settings.periodMs = 60000;
    return thread;
}

class TFrmOtherPage : public QWidget
{
    Q_OBJECT
  public:
    explicit TFrmOtherPage(QWidget *owner) : QWidget(owner) { setWindowTitle(QStringLiteral("其它")); }
};

class TMainWindowTest : public QObject
{
    Q_OBJECT

    OrderChannelSim m_channel;
    QTemporaryDir m_programFolder;
    std::unique_ptr<TMessageBoxRecorder> m_recorder;
    std::unique_ptr<NewOrderChannel> m_notice; // the program's channel: it outlives the windows of the cases
    ProgramBody m_program;                     // what ending the program tells, with the runtime it frees
    std::function<bool()> m_trayIconReachable; // what the windows of the cases take for the desktop's tray
    std::unique_ptr<MainWindow> m_window;

    MainWindow *ShownWindow()
    {
        m_window = std::make_unique<MainWindow>(TestSession(), m_program, nullptr, m_notice.get());
        m_window->SetTrayIconReachable(m_trayIconReachable);
        m_window->show();
        return m_window.get();
    }
    QWidget *Indicator() const { return m_window->findChild<QWidget *>(QStringLiteral("mainAutoPublishPanel")); }

    // Takes the window down as the program does once its loop has ended: the browsers close first, while
    // events still flow, then the window goes.
    void TakeDownWindow()
    {
        CloseBrowsersNow(QApplication::topLevelWidgets());
        m_window.reset();
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(UseOrderChannel(m_channel, m_programFolder));
        m_notice = std::make_unique<NewOrderChannel>();
        m_program.CreateBrowserRuntime();
        QVERIFY(m_program.BrowserRuntime()->StartMainProcess());
        TestSession().signIn(
            {QStringLiteral("C1"), QStringLiteral("青槐汽配"), QString(), QStringLiteral("dealer"), QString()});
        m_recorder = std::make_unique<TMessageBoxRecorder>(MessageAnswer::Ok);
    }

    void cleanupTestCase()
    {
        m_notice.reset();
        m_recorder.reset();
    }

    void init()
    {
        QTest::qWait(50); // hellos still on their way from the previous case arrive before the record is cleared
        m_recorder->Clear();
        m_recorder->SetAnswer(MessageAnswer::No);
        m_channel.ClearReceived();
        m_trayIconReachable = [] { return true; };
    }

    void cleanup() { TakeDownWindow(); }

    void creationClearsTheOnlineAccountAndShowsTheNames()
    {
        TestSession().setOnlineErpUrl(QStringLiteral("http://erp.example/"));
        TestSession().setOnlineErpAccount(QStringLiteral("W1"));
        MainWindow *window = ShownWindow();
        QVERIFY(TestSession().onlineErpUrl().isEmpty());
        QVERIFY(TestSession().onlineErpAccount().isEmpty());
        QCOMPARE(window->windowTitle(), QStringLiteral("青槐集云工具"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("custNameLabel"))->text(), TestSession().customerName());
        QCOMPARE(window->findChild<QToolButton *>(QStringLiteral("userNameButton"))->text(),
                 TestSession().userName());
        QVERIFY(window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"))->isVisible());
        QVERIFY(!Indicator()->isVisible());
    }

    void menusAndButtonsCarryTheirCaptions()
    {
        MainWindow *window = ShownWindow();
        QStringList trayItems;
        for (const QAction *item :
             window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"))->contextMenu()->actions())
            trayItems.append(item->text());
        QCOMPARE(trayItems,
                 QStringList({QStringLiteral("显示窗口"), QStringLiteral("隐藏窗口"), QStringLiteral("退出")}));
        QCOMPARE(window->findChild<QToolButton *>(QStringLiteral("publishPartButton"))->text(),
                 QStringLiteral("发布配件"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("mainAutoPublishLabel"))->text(),
                 QStringLiteral("已开启自动发布"));
        QCOMPARE(window->findChild<QToolButton *>(QStringLiteral("mainCancelPublishButton"))->text(),
                 QStringLiteral("是否取消发布？"));
        QVERIFY(!window->findChild<QToolButton *>(QStringLiteral("myMessagesButton"))->isVisible());

        // The user name's drop-down holds the one exit item, which asks before ending the program.
        const QMenu *pmExit = window->findChild<QToolButton *>(QStringLiteral("userNameButton"))->menu();
        QVERIFY(pmExit);
        QCOMPARE(pmExit->actions().size(), 1);
        QCOMPARE(pmExit->actions().first()->text(), QStringLiteral("退出") + QString(44, u' '));
        pmExit->actions().first()->trigger();
        QCOMPARE(m_recorder->Calls().size(), 1);
        QCOMPARE(m_recorder->Calls().first().Text, QStringLiteral("您确定要退出系统吗？"));
    }

    void hidesIntoTheTrayWithoutAQuestion_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("title-bar close") << QStringLiteral("close");
        QTest::newRow("minimise") << QStringLiteral("minimise");
        QTest::newRow("tray item 隐藏窗口") << QStringLiteral("hide");
    }

    void hidesIntoTheTrayWithoutAQuestion()
    {
        QFETCH(QString, how);
        MainWindow *window = ShownWindow();
        if (how == QLatin1String("close"))
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle()); // the close button of the title bar
        else if (how == QLatin1String("minimise"))
            window->showMinimized();
        else
            window->findChild<QAction *>(QStringLiteral("actHideWindow"))->trigger();
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(m_recorder->Calls().isEmpty());
        QVERIFY(window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"))->isVisible());
    }

    void withoutATrayTheWindowStaysMinimized_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("title-bar close") << QStringLiteral("close");
        QTest::newRow("minimise") << QStringLiteral("minimise");
    }

    void withoutATrayTheWindowStaysMinimized()
    {
        QFETCH(QString, how);
        m_trayIconReachable = [] { return false; };
        MainWindow *window = ShownWindow();
        if (how == QLatin1String("close"))
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle());
        else
            window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        QTest::qWait(50); // the hiding, were it to come, is queued
        QVERIFY(window->isVisible());
        QVERIFY(window->isMinimized());
        QVERIFY(m_recorder->Calls().isEmpty());
    }

    void exitQuestionAnsweredNoChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("退出") << QStringLiteral("exit");
        QTest::newRow("close request of the program") << QStringLiteral("close");
    }

    void exitQuestionAnsweredNoChangesNothing()
    {
        QFETCH(QString, how);
        MainWindow *window = ShownWindow();
        bool quitRequested = false;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quitRequested = true; });
        if (how == QLatin1String("exit"))
            window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        else
            QVERIFY(!window->close());
        QCOMPARE(m_recorder->Calls().size(), 1);
        QCOMPARE(m_recorder->Calls().first().Text, QStringLiteral("您确定要退出系统吗？"));
        QCOMPARE(m_recorder->Calls().first().Caption, QStringLiteral("提示"));
        QCOMPARE(m_recorder->Calls().first().Icon, MessageIcon::Question);
        QCOMPARE(m_recorder->Calls().first().Buttons, MessageButtons::YesNo);
        QTest::qWait(20);
        QVERIFY(window->isVisible());
        QVERIFY(!quitRequested);
    }

    void endingTheProgramWaitsForEveryPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("runtimeFreed");
        QTest::newRow("退出") << QStringLiteral("exit") << true;
        QTest::newRow("close request of the program") << QStringLiteral("close") << false;
    }

    // Answered Yes, the program ends only once the home page's and the popup's pages have gone (and, for
    // "退出", the browser runtime after them), while the message loop still runs to take them down.
    void endingTheProgramWaitsForEveryPage()
    {
        QFETCH(QString, how);
        QFETCH(bool, runtimeFreed);
        m_program.ResetTerminated();
        MainWindow *window = ShownWindow();
        window->HomePage()->OpenPublicForm(QStringLiteral("about:blank"), QString(), QString(), QString(), QString());
        QVERIFY(window->HomePage()->Popup());
        QTRY_VERIFY(window->HomePage()->Popup()->findChild<QWebEngineView *>());
        QCOMPARE(window->findChildren<QWebEngineView *>().size(), 1);
        m_recorder->SetAnswer(MessageAnswer::Yes);
        if (how == QLatin1String("exit"))
            window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        else
            QVERIFY(window->close());
        QCOMPARE(m_recorder->Calls().size(), 1);
        QVERIFY(!m_program.Terminated());
        QCOMPARE(WebViewsLeft(), 2);
        QTRY_VERIFY(m_program.Terminated());
        QCOMPARE(WebViewsLeft(), 0);
        QCOMPARE(m_program.BrowserRuntime() == nullptr, runtimeFreed);
        m_program.ResetTerminated();
        if (!m_program.BrowserRuntime()) {
            m_program.CreateBrowserRuntime();
            QVERIFY(m_program.BrowserRuntime()->StartMainProcess());
        }
    }

    void closeRequestAnsweredYesClosesTheWindow()
    {
        MainWindow *window = ShownWindow();
        m_recorder->SetAnswer(MessageAnswer::Yes);
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
    }

    void indicatorFollowsThePublishersRunningState_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("running");
        QTest::newRow("starts running") << false << true;
        QTest::newRow("stops running") << true << false;
        QTest::newRow("still running") << true << true;
    }

    void indicatorFollowsThePublishersRunningState()
    {
        QFETCH(bool, shownBefore);
        QFETCH(bool, running);
        MainWindow *window = ShownWindow();
        emit window->AutoPublisher()->RunningChanged(shownBefore);
        QCOMPARE(Indicator()->isVisible(), shownBefore);
        emit window->AutoPublisher()->RunningChanged(running);
        QCOMPARE(Indicator()->isVisible(), running);
    }

    void stopButtonAsksAndStopsTheRegisteredThread_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("threadRegistered");
        QTest::newRow("yes with a thread") << MessageAnswer::Yes << true;
        QTest::newRow("yes without a thread") << MessageAnswer::Yes << false;
        QTest::newRow("no with a thread") << MessageAnswer::No << true;
    }

    void stopButtonAsksAndStopsTheRegisteredThread()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, threadRegistered);
        MainWindow *window = ShownWindow();
        window->showPublishingIndicator(true);
        if (threadRegistered)
            window->AutoPublisher()->Start(IdleWorker());
        const PublishingWorker *thread = window->AutoPublisher()->Worker();
        m_recorder->SetAnswer(answer);
        m_window->findChild<QToolButton *>(QStringLiteral("mainCancelPublishButton"))->click();
        QCOMPARE(m_recorder->Calls().size(), 1);
        QCOMPARE(m_recorder->Calls().first().Text, QStringLiteral("您确定要停止自动发布吗?"));
        QCOMPARE(m_recorder->Calls().first().Caption, QStringLiteral("提示"));
        QCOMPARE(m_recorder->Calls().first().Icon, MessageIcon::Question);
        QCOMPARE(m_recorder->Calls().first().Buttons, MessageButtons::YesNo);
        const bool yes = answer == MessageAnswer::Yes;
        if (thread && yes) {
            // Asked to stop, the thread ends on its own time; the indicator says so until then.
            QCOMPARE(Indicator()->toolTip(), QStringLiteral("正在停止自动发布…"));
            QTRY_VERIFY(!Indicator()->isVisible());
            QVERIFY(Indicator()->toolTip().isEmpty());
        }
        QCOMPARE(Indicator()->isVisible(), !yes);
        QCOMPARE(window->AutoPublisher()->Worker(), yes ? nullptr : thread);
        if (thread && !yes)
            QVERIFY(!thread->Finished());
    }

    void destroyingTheWindowStopsTheRegisteredThreadFirst()
    {
        QPointer<AutoPublishRunner> publisher = ShownWindow()->AutoPublisher();
        publisher->Start(IdleWorker());
        QVERIFY(Indicator()->isVisible()); // the indicator follows the thread
        bool stoppedBeforeGone = false;
        connect(publisher, &AutoPublishRunner::RunningChanged, this,
                [&](bool running) { stoppedBeforeGone = !running; });
        m_window.reset();
        QVERIFY(stoppedBeforeGone);
        QVERIFY(!publisher);
        QVERIFY(m_recorder->Calls().isEmpty());
    }

    void restoringFromTheTrayFrontsTheOneHomePageAndGreetsAgain_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden by the tray item") << false;
        QTest::newRow("minimised") << true;
    }

    void restoringFromTheTrayFrontsTheOneHomePageAndGreetsAgain()
    {
        QFETCH(bool, minimise);
        MainWindow *window = ShownWindow();
        QTRY_COMPARE(m_channel.Received().size(), 1);
        const int connections = m_channel.ConnectionCount();
        QPointer<PlatformHomePage> homePage = window->HomePage();
        QVERIFY(homePage);
        if (minimise)
            window->showMinimized();
        else
            window->findChild<QAction *>(QStringLiteral("actHideWindow"))->trigger();
        QTRY_VERIFY(!window->isVisible());
        window->findChild<QAction *>(QStringLiteral("actShowWindow"))->trigger();
        QTest::qWait(50);
        QVERIFY(window->isVisible());
        QVERIFY(window->isMaximized());
        QVERIFY(!window->isMinimized());
        QTRY_COMPARE(m_channel.Received().size(), 2);
        QCOMPARE(m_channel.ConnectionCount(), connections);
        QCOMPARE(window->HomePage(), homePage.data());
        QCOMPARE(window->findChildren<QMdiSubWindow *>().size(), 1);
        QCOMPARE(window->Pages().size(), 1);
        QCOMPARE(window->Pages().first()->Page_Name, QStringLiteral("pageTab_PlatformHomePage"));
        QCOMPARE(window->Pages().first()->Page_Caption, QStringLiteral("首页"));
        QVERIFY(homePage->isVisible());
        QVERIFY(m_recorder->Calls().isEmpty());
    }

    void homePageIsNeverClosedByThePageBook()
    {
        MainWindow *window = ShownWindow();
        auto *tab = window->findChild<PageTab *>(QStringLiteral("pageTab_PlatformHomePage"));
        QVERIFY(tab);
        window->CloseTabSheet(tab);
        window->CloseTabSheet(static_cast<QWidget *>(window->HomePage()));
        window->BaseCloseTabSheetToSourceChooser(window->HomePage());
        QCOMPARE(window->Pages().size(), 1);
        QVERIFY(window->HomePage());
        QCOMPARE(window->SearchMDIForm(QStringLiteral("PlatformHomePage")).Page_Form.data(), window->HomePage());
        QVERIFY(window->SearchMDIForm(QStringLiteral("TFrmOther")).Page_Name.isEmpty());
    }

    void pageBookOpensAClassOnceAndDropsItsEntryWhenTheFormGoes()
    {
        MainWindow *window = ShownWindow();
        QPointer<TFrmOtherPage> other;
        window->BaseOpenMDIForm(other, window);
        QPointer<TFrmOtherPage> first = other;
        window->BaseOpenMDIForm(other, window);
        QCOMPARE(other.data(), first.data());
        QCOMPARE(window->Pages().size(), 2);
        QCOMPARE(window->findChildren<QMdiSubWindow *>().size(), 2);
        QCOMPARE(window->SearchMDIForm(QStringLiteral("TFrmOtherPage")).Page_Caption, QStringLiteral("其它"));

        delete other.data();
        QCOMPARE(window->Pages().size(), 1);
        QVERIFY(!window->findChild<PageTab *>(QStringLiteral("pageTab_TFrmOtherPage")));
        QTRY_COMPARE(window->findChildren<QMdiSubWindow *>().size(), 1);

        window->BaseOpenMDIForm(other, window);
        QVERIFY(other);
        window->CloseTabSheet(window->findChild<PageTab *>(QStringLiteral("pageTab_TFrmOtherPage")));
        QVERIFY(!other);
        QCOMPARE(window->Pages().size(), 1);
        QCOMPARE(window->Pages().first()->Page_Form.data(), window->HomePage());
    }

    void publishPartRunsTheChooserModallyAndFreesIt()
    {
        MainWindow *window = ShownWindow();
        QPointer<QDialog> chooser;
        QString caption;
        QTimer::singleShot(0, this, [&] {
            chooser = FindWindow<SourceChooser>();
            if (!chooser)
                return;
            caption = chooser->windowTitle();
            chooser->reject();
        });
        window->findChild<QAction *>(QStringLiteral("actPublishPart"))->trigger();
        QCOMPARE(caption, QStringLiteral("选择导入方式"));
        QVERIFY(!chooser);
        QVERIFY(!FindWindow<SourceChooser>());
    }

    // The window comes and goes many times in a row while its pages (the home page and the popup) draw all
    // the time. Each page goes before its view, all of them before the window, and none is left over.
    void windowWithDrawingPagesComesAndGoesRepeatedly()
    {
        TSimSession sim;
        QVERIFY(sim.Started());
        const SimReply drawing =
            HtmlReply(PageWithScript(QStringLiteral("document.title = 'drawing'; var n = 0;"
                                                    "(function step() { document.body.style.marginLeft = (++n % 40) + "
                                                    "'px'; requestAnimationFrame(step); })();")));
        sim->SetReply(QStringLiteral("web/home/login"), drawing);
        sim->SetReply(QStringLiteral("web/home/popup"), drawing);
        const auto drawingIn = [](QWidget *form) {
            const auto *browser = form->findChild<BrowserView *>(QStringLiteral("browserHost"));
            return browser->Page() && browser->Page()->title() == u"drawing";
        };
        for (int round = 0; round < 30; ++round) {
            MainWindow *window = ShownWindow();
            QVERIFY(window->HomePage());
            QTRY_VERIFY_WITH_TIMEOUT(drawingIn(window->HomePage()), 20000);
            window->HomePage()->OpenPublicForm(sim.Url(QStringLiteral("web/home/popup")), QString(), QString(),
                                               QString(), QString());
            QPointer<BrowserPopup> popup = window->HomePage()->Popup();
            QVERIFY(popup);
            QTRY_VERIFY_WITH_TIMEOUT(drawingIn(popup), 20000);

            QStringList gone;
            const QList<QWebEngineView *> views =
                window->findChildren<QWebEngineView *>() + popup->findChildren<QWebEngineView *>();
            QCOMPARE(views.size(), 2);
            for (QWebEngineView *view : views) {
                const QString name = view->window() == window ? QStringLiteral("home") : QStringLiteral("popup");
                connect(view->page(), &QObject::destroyed, this, [&gone, name] { gone << name + u" page"; });
                connect(view, &QObject::destroyed, this, [&gone, name] { gone << name + u" view"; });
            }
            connect(window, &QObject::destroyed, this, [&gone] { gone << QStringLiteral("window"); });
            TakeDownWindow();

            QCOMPARE(gone.size(), 5);
            QCOMPARE(gone.last(), QStringLiteral("window"));
            for (const QString &name : {QStringLiteral("home"), QStringLiteral("popup")})
                QVERIFY2(gone.indexOf(name + u" page") < gone.indexOf(name + u" view"), qPrintable(gone.join(u',')));
            QCOMPARE(WebViewsLeft(), 0);
            QVERIFY(!popup);
        }
    }

    void refusedChannelIsReportedOncePerShowing()
    {
        const quint16 port = ClosedLocalPort();
        m_notice->Close();
        qputenv("VANTREL_NOTICE_PORT", QByteArray::number(port));
        MainWindow *window = ShownWindow();
        QTRY_COMPARE(m_recorder->Calls().size(), 1);
        QVERIFY(window->isVisible());
        QVERIFY(window->HomePage());
        window->findChild<QAction *>(QStringLiteral("actHideWindow"))->trigger();
        window->findChild<QAction *>(QStringLiteral("actShowWindow"))->trigger();
        QTRY_COMPARE(m_recorder->Calls().size(), 2);
        QTest::qWait(200);
        QCOMPARE(m_recorder->Calls().size(), 2);
        QCOMPARE(m_recorder->Calls().last().Icon, MessageIcon::Error);
        qputenv("VANTREL_NOTICE_PORT", QByteArray::number(m_channel.Port()));
    }
};

VANTREL_BROWSER_TEST_MAIN(TMainWindowTest)
#include "tst_mainwindow.moc"
