/*
 * Drives the program's main window through a Qt Test case class, checking its captions, how it
 * hides into the tray or stays minimised, the exit question, the auto-publish indicator and the
 * order in which its browser pages are taken down. initTestCase sets up, once, the simulated order
 * channel, the program's own channel object, the browser runtime and a signed-in session; these
 * are shared by every case. Each case builds a fresh window through shownWindow, and cleanup takes
 * it down again with takeDownWindow. A MessageBoxRecorder notes each question the window puts and
 * gives back its set answer; init clears it and sets the answer to No. The tray's reachability is
 * a function that a case may replace before it builds its window.
 */
#include "browser/BrowserPopup.h"
#include "browser/PlatformHomePage.h"
#include "core/PublishingWorker.h"
#include "gui/NewOrderChannel.h"
#include "gui/SourceChooser.h"
#include "platform/webengine/BrowserEngine.h"
#include "platform/webengine/BrowserView.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/AutoPublishRunner.h"
#include "shell/MainWindow.h"
#include "shell/ProgramBody.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/mainwin/OrderChannelSetup.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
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

// A real publishing thread with nothing to publish: it only pauses until it is stopped.
static std::unique_ptr<PublishingWorker> idleWorker()
{
    // The five empty strings give the worker no source. A period of 60000 ms outlasts every case
    // here, so the thread is still running when a case asks it to stop.
    auto thread = std::make_unique<PublishingWorker>(QString(), QString(), QString(), QString(), QString());
    thread->m_erpKind = std::nullopt;
    thread->m_settings.periodMs = 60000;
    return thread;
}

class MainWindowTest : public QObject
{
    Q_OBJECT

    OrderChannelSim m_channel;
    // overrideProgramFolder points the program at this folder, and QTemporaryDir removes the
    // folder when the test object goes.
    QTemporaryDir m_programFolder;
    // Made in initTestCase with the answer Ok; init switches the answer to No before each case.
    std::unique_ptr<MessageBoxRecorder> m_recorder;
    std::unique_ptr<NewOrderChannel> m_notice; // the program's channel: it outlives the windows of the cases
    ProgramBody m_program;                     // what ending the program tells, with the runtime it frees
    std::function<bool()> m_trayIconReachable; // what the windows of the cases take for the desktop's tray
    // The current case's window; resetting it destroys the window and whatever it owns.
    std::unique_ptr<MainWindow> m_window;

    // Replaces any earlier window, destroying it first. The new window is built against the shared
    // session, program body and channel, and it is given the current tray check before show, so
    // hiding decisions made while showing already use it.
    MainWindow *shownWindow()
    {
        m_window = std::make_unique<MainWindow>(testSession(), m_program, nullptr, m_notice.get());
        m_window->setTrayIconReachable(m_trayIconReachable);
        m_window->show();
        return m_window.get();
    }
    // Looks the auto-publish panel up by object name. m_window must be set, and the result is null
    // if no such child exists.
    QWidget *indicator() const { return m_window->findChild<QWidget *>(QStringLiteral("mainAutoPublishPanel")); }

    // Takes the window down as the program does once its loop has ended: the browsers close first, while
    // events still flow, then the window goes.
    void takeDownWindow()
    {
        closeBrowsersNow(QApplication::topLevelWidgets());
        m_window.reset();
    }

  private slots:
    void initTestCase()
    {
        // QVERIFY returns from the function at the first failure, so a channel that cannot listen
        // leaves the later members unmade.
        QVERIFY(useOrderChannel(m_channel, m_programFolder));
        m_notice = std::make_unique<NewOrderChannel>();
        // The runtime is made and started once for all cases; only the 退出 row of
        // endingTheProgramWaitsForEveryPage frees it, and that case remakes it.
        m_program.makeBrowserRuntime();
        QVERIFY(m_program.browserRuntime()->start());
        // Signs in customer C1 with user "dealer"; the name checks in later cases read them back
        // through customerName and userName.
        testSession().signIn(
            {QStringLiteral("C1"), QStringLiteral("青槐汽配"), QString(), QStringLiteral("dealer"), QString()});
        m_recorder = std::make_unique<MessageBoxRecorder>(MessageAnswer::Ok);
    }

    void cleanupTestCase()
    {
        // By now cleanup has already taken down the last window, so only the shared channel and
        // recorder are left to release here.
        m_notice.reset();
        m_recorder.reset();
    }

    void init()
    {
        QTest::qWait(50); // hellos still on their way from the previous case arrive before the record is cleared
        m_recorder->clear();
        // No is the default answer, so any exit question keeps the program running unless a case
        // sets Yes itself.
        m_recorder->setAnswer(MessageAnswer::No);
        // Clears the hellos, so that counts such as received().size() == 1 in a case start from
        // zero.
        m_channel.clearReceived();
        // The tray is taken as reachable unless a case overrides this before it calls shownWindow.
        m_trayIconReachable = [] { return true; };
    }

    // Runs after every case, even after a failed check, so no case sees the window of the one
    // before.
    void cleanup() { takeDownWindow(); }

    void creationClearsTheOnlineAccountAndShowsTheNames()
    {
        // Sets an online ERP address and account before the window exists, so the checks below
        // show that construction itself empties both.
        testSession().setOnlineErpUrl(QStringLiteral("http://erp.example/"));
        testSession().setOnlineErpAccount(QStringLiteral("W1"));
        MainWindow *window = shownWindow();
        QVERIFY(testSession().onlineErpUrl().isEmpty());
        QVERIFY(testSession().onlineErpAccount().isEmpty());
        // The title stays fixed whatever customer is signed in.
        QCOMPARE(window->windowTitle(), QStringLiteral("青槐集云工具"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("custNameLabel"))->text(), testSession().customerName());
        QCOMPARE(window->findChild<QToolButton *>(QStringLiteral("userNameButton"))->text(), testSession().userName());
        QVERIFY(window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"))->isVisible());
        // The indicator stays hidden until the publisher reports that it is running.
        QVERIFY(!indicator()->isVisible());
    }

    void menusAndButtonsCarryTheirCaptions()
    {
        MainWindow *window = shownWindow();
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
        const QMenu *userMenu = window->findChild<QToolButton *>(QStringLiteral("userNameButton"))->menu();
        QVERIFY(userMenu);
        QCOMPARE(userMenu->actions().size(), 1);
        // The item's text is 退出 followed by exactly 44 spaces, and the comparison needs that exact
        // count.
        QCOMPARE(userMenu->actions().first()->text(), QStringLiteral("退出") + QString(44, u' '));
        // The answer is still No from init, so triggering only records the question and the
        // program goes on.
        userMenu->actions().first()->trigger();
        QCOMPARE(m_recorder->calls().size(), 1);
        QCOMPARE(m_recorder->calls().first().text, QStringLiteral("您确定要退出系统吗？"));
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
        MainWindow *window = shownWindow();
        // Delivering the close through QWindowSystemInterface makes it arrive as from the window
        // system. In this path the window hides without asking, unlike window->close() in the exit
        // cases, which asks the exit question.
        if (how == QLatin1String("close"))
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle()); // the close button of the title bar
        else if (how == QLatin1String("minimise"))
            window->showMinimized();
        else
            window->findChild<QAction *>(QStringLiteral("actHideWindow"))->trigger();
        // QTRY_VERIFY spins the event loop, because the hiding may be queued rather than done at
        // once.
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(m_recorder->calls().isEmpty());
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
        // With no tray to hide into, both ways must leave the window shown but minimised.
        m_trayIconReachable = [] { return false; };
        MainWindow *window = shownWindow();
        if (how == QLatin1String("close"))
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle());
        else
            window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        QTest::qWait(50); // the hiding, were it to come, is queued
        QVERIFY(window->isVisible());
        QVERIFY(window->isMinimized());
        QVERIFY(m_recorder->calls().isEmpty());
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
        MainWindow *window = shownWindow();
        bool quitRequested = false;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quitRequested = true; });
        if (how == QLatin1String("exit"))
            window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        else
            QVERIFY(!window->close());
        QCOMPARE(m_recorder->calls().size(), 1);
        QCOMPARE(m_recorder->calls().first().text, QStringLiteral("您确定要退出系统吗？"));
        QCOMPARE(m_recorder->calls().first().caption, QStringLiteral("提示"));
        QCOMPARE(m_recorder->calls().first().icon, MessageIcon::Question);
        QCOMPARE(m_recorder->calls().first().buttons, MessageButtons::YesNo);
        // Waiting 20 ms lets any queued hiding or quit run before the window is checked.
        QTest::qWait(20);
        QVERIFY(window->isVisible());
        QVERIFY(!quitRequested);
    }

    void endingTheProgramWaitsForEveryPage_data()
    {
        QTest::addColumn<QString>("how");
        // True only for 退出, which also frees the browser runtime; a close request of the program
        // leaves the runtime alone.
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
        // Clears any terminated flag left over from an earlier case.
        m_program.resetTerminated();
        MainWindow *window = shownWindow();
        // Opening a public form creates the popup with its own web view. The popup is not found
        // under the window, so the window itself holds only the home page's view.
        window->homePage()->openPublicForm(QStringLiteral("about:blank"), QString(), QString(), QString(), QString());
        QVERIFY(window->homePage()->popup());
        QTRY_VERIFY(window->homePage()->popup()->findChild<QWebEngineView *>());
        QCOMPARE(window->findChildren<QWebEngineView *>().size(), 1);
        m_recorder->setAnswer(MessageAnswer::Yes);
        if (how == QLatin1String("exit"))
            window->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        else
            QVERIFY(window->close());
        // Only one question is asked, even though two pages are open.
        QCOMPARE(m_recorder->calls().size(), 1);
        // Right after Yes nothing has ended yet: both views still exist and are taken down later,
        // while the event loop runs.
        QVERIFY(!m_program.terminated());
        QCOMPARE(webViewsLeft(), 2);
        // QTRY_VERIFY keeps the event loop turning, which is what lets the pages and the runtime
        // go.
        QTRY_VERIFY(m_program.terminated());
        QCOMPARE(webViewsLeft(), 0);
        QCOMPARE(m_program.browserRuntime() == nullptr, runtimeFreed);
        m_program.resetTerminated();
        // Remakes the runtime when the 退出 row has freed it, so that later cases still have one.
        if (!m_program.browserRuntime()) {
            m_program.makeBrowserRuntime();
            QVERIFY(m_program.browserRuntime()->start());
        }
    }

    void closeRequestAnsweredYesClosesTheWindow()
    {
        MainWindow *window = shownWindow();
        m_recorder->setAnswer(MessageAnswer::Yes);
        // With the answer Yes, close() is accepted and the window goes.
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
        MainWindow *window = shownWindow();
        // The signal is emitted directly, so no worker is involved. The rows cover the changes off
        // to on, on to off and on to on, and the panel follows the last value each time.
        emit window->autoPublisher()->runningChanged(shownBefore);
        QCOMPARE(indicator()->isVisible(), shownBefore);
        emit window->autoPublisher()->runningChanged(running);
        QCOMPARE(indicator()->isVisible(), running);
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
        MainWindow *window = shownWindow();
        // Showing the indicator by hand means the row without a thread still has a visible panel
        // before the click.
        window->showPublishingIndicator(true);
        if (threadRegistered)
            QVERIFY(window->autoPublisher()->start(idleWorker()).goesOn());
        // Null in the row without a thread, so the thread checks below are skipped there.
        const PublishingWorker *thread = window->autoPublisher()->worker();
        m_recorder->setAnswer(answer);
        m_window->findChild<QToolButton *>(QStringLiteral("mainCancelPublishButton"))->click();
        QCOMPARE(m_recorder->calls().size(), 1);
        QCOMPARE(m_recorder->calls().first().text, QStringLiteral("您确定要停止自动发布吗?"));
        QCOMPARE(m_recorder->calls().first().caption, QStringLiteral("提示"));
        QCOMPARE(m_recorder->calls().first().icon, MessageIcon::Question);
        QCOMPARE(m_recorder->calls().first().buttons, MessageButtons::YesNo);
        const bool yes = answer == MessageAnswer::Yes;
        // Only a real thread that was asked to stop passes through the stopping tooltip; the panel
        // hides once the thread reports that it has ended.
        if (thread && yes) {
            // Asked to stop, the thread ends on its own time; the indicator says so until then.
            QCOMPARE(indicator()->toolTip(), QStringLiteral("正在停止自动发布…"));
            QTRY_VERIFY(!indicator()->isVisible());
            QVERIFY(indicator()->toolTip().isEmpty());
        }
        // On Yes the panel ends up hidden, at once when there is no thread. On No it stays shown.
        QCOMPARE(indicator()->isVisible(), !yes);
        // The runner drops its worker only on Yes; on No it keeps the same thread, which is still
        // running.
        QCOMPARE(window->autoPublisher()->worker(), yes ? nullptr : thread);
        if (thread && !yes)
            QVERIFY(!thread->hasEnded());
    }

    void destroyingTheWindowStopsTheRegisteredThreadFirst()
    {
        // A QPointer so the runner's destruction along with the window can be checked after the
        // reset.
        QPointer<AutoPublishRunner> publisher = shownWindow()->autoPublisher();
        QVERIFY(publisher->start(idleWorker()).goesOn());
        QVERIFY(indicator()->isVisible()); // the indicator follows the thread
        bool stoppedBeforeGone = false;
        // Keeps the last reported state, so the flag is true only if the runner reported "not
        // running" before it was destroyed.
        connect(publisher, &AutoPublishRunner::runningChanged, this,
                [&](bool running) { stoppedBeforeGone = !running; });
        m_window.reset();
        QVERIFY(stoppedBeforeGone);
        QVERIFY(!publisher);
        // Destroying the window stops the thread without asking anything.
        QVERIFY(m_recorder->calls().isEmpty());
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
        MainWindow *window = shownWindow();
        // The first showing greets the channel once.
        QTRY_COMPARE(m_channel.received().size(), 1);
        // Noted so that the restore below can be checked to greet again over the same connection
        // instead of opening a new one.
        const int connections = m_channel.connectionCount();
        QPointer<PlatformHomePage> homePage = window->homePage();
        QVERIFY(homePage);
        if (minimise)
            window->showMinimized();
        else
            window->findChild<QAction *>(QStringLiteral("actHideWindow"))->trigger();
        QTRY_VERIFY(!window->isVisible());
        window->findChild<QAction *>(QStringLiteral("actShowWindow"))->trigger();
        // Gives any queued state change time to land before visibility and maximised state are
        // checked.
        QTest::qWait(50);
        QVERIFY(window->isVisible());
        QVERIFY(window->isMaximized());
        QVERIFY(!window->isMinimized());
        QTRY_COMPARE(m_channel.received().size(), 2);
        QCOMPARE(m_channel.connectionCount(), connections);
        // Restoring reuses the home page object and never adds a second one.
        QCOMPARE(window->homePage(), homePage.data());
        QCOMPARE(window->findChildren<PlatformHomePage *>().size(), 1);
        QVERIFY(homePage->isVisible());
        QVERIFY(m_recorder->calls().isEmpty());
    }

    void eachShowingFillsTheNamesThenFrontsTheHomePageThenGreets_data()
    {
        QTest::addColumn<bool>("fromTheTray");
        QTest::newRow("first showing") << false;
        QTest::newRow("restored from the tray") << true;
    }

    // Each showing sets the names, then fronts the one home page (filling the window below the title panel and
    // holding the focus), then connects the order channel; the title stays the program's.
    void eachShowingFillsTheNamesThenFrontsTheHomePageThenGreets()
    {
        QFETCH(bool, fromTheTray);
        // The channel starts unconnected, so the showing's connect is seen the moment it opens.
        const auto dropChannel = [this] {
            m_notice->close();
            m_notice->client()->abort();
            QTRY_COMPARE(m_notice->client()->state(), QAbstractSocket::UnconnectedState);
        };
        dropChannel();
        // The window is built by hand rather than through shownWindow, so the watcher below can be
        // connected before the first show.
        std::unique_ptr<MainWindow> window =
            std::make_unique<MainWindow>(testSession(), m_program, nullptr, m_notice.get());
        window->setTrayIconReachable(m_trayIconReachable);
        const SessionAccount account{QStringLiteral("C1"), QStringLiteral("青槐汽配"), QString(),
                                     QStringLiteral("dealer"), QString()};
        // On the tray path the window is shown and hidden first; then the channel is dropped and a
        // different user signs in, so the restore must refill the names and connect afresh.
        if (fromTheTray) {
            window->show();
            QTRY_VERIFY(m_channel.received().size() >= 1);
            window->findChild<QAction *>(QStringLiteral("actHideWindow"))->trigger();
            QTRY_VERIFY(!window->isVisible());
            dropChannel();
            testSession().signIn(
                {account.customerNo, QStringLiteral("另一家"), QString(), QStringLiteral("other"), QString()});
        }
        QPointer<PlatformHomePage> homeBefore = window->homePage();
        const auto *custName = window->findChild<QLabel *>(QStringLiteral("custNameLabel"));
        const auto *userName = window->findChild<QToolButton *>(QStringLiteral("userNameButton"));
        QStringList seenAtConnect;
        // Takes one snapshot, the first time the socket enters ConnectingState, of the names, the
        // number of home pages, and whether the home page is shown and holds the focus.
        connect(m_notice->client(), &QWebSocket::stateChanged, this, [&](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::ConnectingState || !seenAtConnect.isEmpty())
                return;
            seenAtConnect << custName->text() << userName->text();
            PlatformHomePage *home = window->homePage();
            seenAtConnect << QString::number(window->findChildren<PlatformHomePage *>().size());
            seenAtConnect << (home && home->isVisible() ? QStringLiteral("home shown") : QStringLiteral("no home"));
            QWidget *focus = window->focusWidget();
            seenAtConnect << (home && focus && (focus == home || home->isAncestorOf(focus))
                                  ? QStringLiteral("home focused")
                                  : QStringLiteral("focus elsewhere"));
        });
        if (fromTheTray)
            window->findChild<QAction *>(QStringLiteral("actShowWindow"))->trigger();
        else
            window->show();
        // The expected names come from the current session, which on the tray path is the second
        // sign-in, so stale names would fail here.
        QCOMPARE(seenAtConnect,
                 QStringList({testSession().customerName(), testSession().userName(), QStringLiteral("1"),
                              QStringLiteral("home shown"), QStringLiteral("home focused")}));
        if (fromTheTray)
            QCOMPARE(window->homePage(), homeBefore.data());
        QCOMPARE(window->windowTitle(), QStringLiteral("青槐集云工具"));
        QVERIFY(window->isMaximized());
        // The page fills the window's width and reaches its bottom, right under the title panel (once the
        // window's layout has run).
        const QWidget *titlePanel = window->findChild<QWidget *>(QStringLiteral("titlePanel"));
        // Maps the home page's origin into window coordinates and pairs it with the page's size.
        const auto pageArea = [&] {
            return QRect(window->homePage()->mapTo(window.get(), QPoint(0, 0)), window->homePage()->size());
        };
        QTRY_COMPARE(pageArea().width(), window->width());
        QTRY_COMPARE(pageArea().bottom(), window->rect().bottom());
        // The page's top may not lie above the bottom edge of the title panel.
        QTRY_VERIFY(pageArea().top() >= titlePanel->mapTo(window.get(), QPoint(0, titlePanel->height())).y());
        QVERIFY(m_recorder->calls().isEmpty());
        QTRY_VERIFY(m_channel.received().size() >= 1);
        // Closes this window's browsers before destroying it, in the same order takeDownWindow
        // uses for m_window.
        closeBrowsersNow({window.get()});
        window.reset();
        // Signs the original account back in for the cases that follow.
        testSession().signIn(account);
    }

    void publishPartRunsTheChooserModallyAndFreesIt()
    {
        MainWindow *window = shownWindow();
        QPointer<QDialog> chooser;
        QString caption;
        // trigger() blocks while the chooser runs modally, so this zero-delay timer fires inside
        // the dialog's own event loop. It notes the dialog's caption and rejects it, which ends
        // the modal run.
        QTimer::singleShot(0, this, [&] {
            chooser = findWindow<SourceChooser>();
            if (!chooser)
                return;
            caption = chooser->windowTitle();
            chooser->reject();
        });
        window->findChild<QAction *>(QStringLiteral("actPublishPart"))->trigger();
        QCOMPARE(caption, QStringLiteral("选择导入方式"));
        // The QPointer being null shows that the chooser was deleted once its modal run ended.
        QVERIFY(!chooser);
        QVERIFY(!findWindow<SourceChooser>());
    }

    // The window comes and goes many times in a row while its pages (the home page and the popup) draw all
    // the time. Each page goes before its view, all of them before the window, and none is left over.
    void windowWithDrawingPagesComesAndGoesRepeatedly()
    {
        SimSession sim;
        QVERIFY(sim.started());
        // The script moves the body on every animation frame, so each page keeps drawing for as
        // long as it lives.
        const SimReply drawing =
            htmlReply(pageWithScript(QStringLiteral("document.title = 'drawing'; var n = 0;"
                                                    "(function step() { document.body.style.marginLeft = (++n % 40) + "
                                                    "'px'; requestAnimationFrame(step); })();")));
        sim->setReply(QStringLiteral("web/home/login"), drawing);
        sim->setReply(QStringLiteral("web/home/popup"), drawing);
        const auto drawingIn = [](QWidget *form) {
            const auto *browser = form->findChild<BrowserView *>(QStringLiteral("browserHost"));
            return browser->webPage() && browser->webPage()->title() == u"drawing";
        };
        // Thirty rounds of building and taking down the window, each with two drawing pages.
        for (int round = 0; round < 30; ++round) {
            MainWindow *window = shownWindow();
            QVERIFY(window->homePage());
            // The first load of a page can be slow, so the wait allows up to 20 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(drawingIn(window->homePage()), 20000);
            window->homePage()->openPublicForm(sim.url(QStringLiteral("web/home/popup")), QString(), QString(),
                                               QString(), QString());
            QPointer<BrowserPopup> popup = window->homePage()->popup();
            QVERIFY(popup);
            QTRY_VERIFY_WITH_TIMEOUT(drawingIn(popup), 20000);

            QStringList gone;
            // The popup is a separate window, so its view is gathered apart from the window's own.
            const QList<QWebEngineView *> views =
                window->findChildren<QWebEngineView *>() + popup->findChildren<QWebEngineView *>();
            QCOMPARE(views.size(), 2);
            for (QWebEngineView *view : views) {
                // A view is named by its top-level window: the main window's view is the home
                // page's, and any other is the popup's.
                const QString name = view->window() == window ? QStringLiteral("home") : QStringLiteral("popup");
                connect(view->page(), &QObject::destroyed, this, [&gone, name] { gone << name + u" page"; });
                connect(view, &QObject::destroyed, this, [&gone, name] { gone << name + u" view"; });
            }
            connect(window, &QObject::destroyed, this, [&gone] { gone << QStringLiteral("window"); });
            takeDownWindow();

            // Five records are expected: two pages, two views and the window, with the window
            // last.
            QCOMPARE(gone.size(), 5);
            QCOMPARE(gone.last(), QStringLiteral("window"));
            for (const QString &name : {QStringLiteral("home"), QStringLiteral("popup")})
                QVERIFY2(gone.indexOf(name + u" page") < gone.indexOf(name + u" view"), qPrintable(gone.join(u',')));
            QCOMPARE(webViewsLeft(), 0);
            // The popup is gone as well, not merely its view.
            QVERIFY(!popup);
        }
    }

    void refusedChannelIsReportedOncePerShowing()
    {
        // A local port with nothing listening, so the window's connect attempt is refused.
        const quint16 port = closedLocalPort();
        // Closing the channel makes the next showing connect anew, to the port set here.
        m_notice->close();
        qputenv("VANTREL_NOTICE_PORT", QByteArray::number(port));
        MainWindow *window = shownWindow();
        // A refused connect is reported once, and the window stays shown with its home page.
        QTRY_COMPARE(m_recorder->calls().size(), 1);
        QVERIFY(window->isVisible());
        QVERIFY(window->homePage());
        window->findChild<QAction *>(QStringLiteral("actHideWindow"))->trigger();
        window->findChild<QAction *>(QStringLiteral("actShowWindow"))->trigger();
        QTRY_COMPARE(m_recorder->calls().size(), 2);
        // Waits 200 ms and then checks that no further report arrives after the one for the second
        // showing.
        QTest::qWait(200);
        QCOMPARE(m_recorder->calls().size(), 2);
        QCOMPARE(m_recorder->calls().last().icon, MessageIcon::Error);
        // Points the program back at the simulated channel for the cases that follow.
        qputenv("VANTREL_NOTICE_PORT", QByteArray::number(m_channel.port()));
    }
};

VANTREL_BROWSER_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
