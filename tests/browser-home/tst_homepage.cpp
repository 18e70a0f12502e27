/*
 * Drives the home page end to end against a simulated server session. init starts a fresh
 * simulator and signs the session in, and each test then shows a PlatformHomePage and waits for
 * the sign-in request. The tests act on the page by running script in its browser or by sending
 * mouse and key input, and they judge the result mostly from the requests the simulator recorded,
 * counted and inspected by path. The popup that openOrder opens is reached through
 * m_page->popup(). cleanup closes browsers first, then deletes any popup still open, then the
 * page, and last the simulator.
 */
#include "browser/BrowserPopup.h"
#include "browser/PlatformHomePage.h"
#include "core/ProgramSettings.h"
#include "gui/JsLiteral.h"
#include "platform/webengine/BrowserView.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

namespace
{

// Milliseconds, as the QTRY_*_WITH_TIMEOUT macros take them; it bounds every wait for a page load
// or a server round trip.
constexpr int PageTimeout = 30000;

} // namespace

// A password with everything that could break out of the sign-in script.
const QString Password = QStringLiteral("pa\"ss\\wo'rd</script>青槐\n");

class HomePageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimSession> m_sim;
    // Signed in by init with Password; each PlatformHomePage is built from it, and takePassword
    // shows whether the page consumed the password.
    Session m_session;
    // Reset by cleanup, and also reset by a test to check that destroying the page also destroys
    // its popup.
    std::unique_ptr<PlatformHomePage> m_page;

    // Looks the view up by object name; callers dereference the result without a check, so the
    // form must contain a child named browserHost.
    BrowserView *browserOf(QWidget *form) const
    {
        return form->findChild<BrowserView *>(QStringLiteral("browserHost"));
    }

    // Shows the home page and waits until it has signed in.
    void showSignedInPage()
    {
        m_page = std::make_unique<PlatformHomePage>(m_session);
        m_page->show();
        // Exactly one request on the signin path is the sign that the page has filled in and
        // submitted the sign-in form.
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->requests(QStringLiteral("web/home/signin")).size(), 1, PageTimeout);
    }

    // Every argument passes through jsStringLiteral, so quotes or markup in the JSON cannot end
    // the script's strings; an empty callbackName arrives as "" and, as
    // closingThePopupCallsBackIntoTheHomePage shows, asks for no callback.
    void openForm(const QString &paramJson, const QString &optionJson, const QString &callbackName = {})
    {
        browserOf(m_page.get())
            ->runJavaScript(
                QStringLiteral("openOrder(location.origin + \"/web/home/popup\", %1, %2, %3, \"\");")
                    .arg(jsStringLiteral(paramJson), jsStringLiteral(optionJson), jsStringLiteral(callbackName)));
    }

    void closePopup()
    {
        // The guarded pointer is taken before close so the deletion can be observed afterwards.
        QPointer<BrowserPopup> popup = m_page->popup();
        popup->close();
        // The page forgets its popup as soon as close returns, but the object itself goes later in
        // the event loop, hence QTRY for the second check.
        QVERIFY(!m_page->popup());
        QTRY_VERIFY(!popup);
    }

  private slots:
    void init()
    {
        m_sim = std::make_unique<SimSession>();
        QVERIFY(m_sim->started());
        m_session.signIn({QStringLiteral("C1"), QString(), QStringLiteral("S1"), QStringLiteral("dealer01"), Password});
    }

    // This runs even after a failed check, so the popup delete covers tests that stopped before
    // closePopup.
    void cleanup()
    {
        // The browsers close first, while events flow, as the program closes them before its pages go.
        closeBrowsersNow(QApplication::topLevelWidgets());
        if (m_page && m_page->popup())
            delete m_page->popup();
        m_page.reset();
        m_sim.reset();
    }

    void signsInOnceWithTheExactCredentials()
    {
        showSignedInPage();
        // The first load of the login page carries pagetype=3 in its query.
        QCOMPARE((*m_sim)->requests(QStringLiteral("web/home/login")).first().query, QStringLiteral("pagetype=3"));
        const QJsonObject fields =
            QJsonDocument::fromJson((*m_sim)->requests(QStringLiteral("web/home/signin")).first().body).object();
        QCOMPARE(fields.value(QLatin1String("username")).toString(), m_session.userName());
        // A password field drops line breaks, as it does when the dealer types; everything else arrives.
        QCOMPARE(fields.value(QLatin1String("password")).toString(), Password.chopped(1));
        // Once used, the password is kept nowhere.
        QVERIFY(m_session.takePassword().isEmpty());

        // Reloading the login page must not sign in again. The test waits for the second login
        // request and gives the page 1.5 s more, and the signin count must still be 1.
        browserOf(m_page.get())->load(platformBaseUrl() + QStringLiteral("/web/home/login?pagetype=3"));
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->requests(QStringLiteral("web/home/login")).size(), 2, PageTimeout);
        QTest::qWait(1500);
        QCOMPARE((*m_sim)->requests(QStringLiteral("web/home/signin")).size(), 1);
    }

    void openFormAppliesTheWindowOptions_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QSize>("size");
        // Rows without a title still give an empty caption; only the row with empty options text
        // gets the default frmBrowserForm caption. Sizes fall back per dimension, for example a
        // width of 0 keeps 884 while a height of 300 is used.
        QTest::newRow("title and size") << QStringLiteral("{\"title\":\"订单详情\",\"width\":640,\"height\":480}")
                                        << QStringLiteral("订单详情") << false << QSize(640, 480);
        QTest::newRow("winmax ignores the width")
            << QStringLiteral("{\"winmax\":true,\"width\":500}") << QString() << true << QSize();
        QTest::newRow("zero width keeps the default")
            << QStringLiteral("{\"width\":0,\"height\":300}") << QString() << false << QSize(884, 300);
        QTest::newRow("empty title") << QStringLiteral("{\"title\":\"\"}") << QString() << false << QSize(884, 511);
        QTest::newRow("no options") << QString() << QStringLiteral("frmBrowserForm") << false << QSize(884, 511);
    }

    void openFormAppliesTheWindowOptions()
    {
        QFETCH(QString, options);
        QFETCH(QString, caption);
        QFETCH(bool, maximized);
        QFETCH(QSize, size);
        showSignedInPage();
        openForm(QStringLiteral("{\"id\":\"7\",\"q\":\"a b\"}"), options);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->popup(), PageTimeout);
        QCOMPARE(m_page->popup()->windowTitle(), caption);
        QCOMPARE(m_page->popup()->isMaximized(), maximized);
        // A maximized popup has no fixed size to compare, so the size column is skipped.
        if (!maximized)
            QCOMPARE(m_page->popup()->size(), size);
        // The start address keeps the space as given, while the request the simulator recorded
        // carries it as %20.
        QCOMPARE(m_page->popup()->startAddress(), platformBaseUrl() + QStringLiteral("/web/home/popup?id=7&q=a b"));
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->requests(QStringLiteral("web/home/popupopened")).size(), 1, PageTimeout);
        QCOMPARE((*m_sim)->requests(QStringLiteral("web/home/popup")).first().query, QStringLiteral("id=7&q=a%20b"));
        closePopup();
    }

    // A second openForm while a popup is open is ignored. The same object stays with its first
    // title, and only one BrowserPopup top-level exists. Once that popup closes, the next openForm
    // builds a new one.
    void secondOpenFormWhileThePopupIsOpenDoesNothing()
    {
        showSignedInPage();
        openForm(QStringLiteral("{\"id\":\"1\"}"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_page->popup(), PageTimeout);
        QPointer<BrowserPopup> first = m_page->popup();
        openForm(QStringLiteral("{\"id\":\"2\"}"), QStringLiteral("{\"title\":\"second\"}"));
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->requests(QStringLiteral("web/home/popupopened")).size(), 1, PageTimeout);
        // A grace period in case the second open would take effect only after the first popup's
        // page loaded.
        QTest::qWait(1000);
        QCOMPARE(m_page->popup(), first.data());
        QCOMPARE(m_page->popup()->windowTitle(), QStringLiteral("frmBrowserForm"));
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                               [](QWidget *w) { return qobject_cast<BrowserPopup *>(w) != nullptr; }),
                 1);
        closePopup();
        openForm(QStringLiteral("{\"id\":\"3\"}"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_page->popup(), PageTimeout);
        QVERIFY(m_page->popup() != first.data());
        QVERIFY(m_page->popup()->startAddress().endsWith(QStringLiteral("?id=3")));
        closePopup();
    }

    void closingThePopupCallsBackIntoTheHomePage_data()
    {
        QTest::addColumn<QString>("callbackName");
        QTest::addColumn<int>("calls");
        QTest::newRow("refresh with empty parameters") << QStringLiteral("refresh") << 1;
        QTest::newRow("no callback name") << QString() << 0;
    }

    // Closing a popup opened with a callback name emits callbackRequested once with "name()". The
    // home page then runs that call, which shows up as a refreshed request. Without a name there
    // is no signal and no request.
    void closingThePopupCallsBackIntoTheHomePage()
    {
        QFETCH(QString, callbackName);
        QFETCH(int, calls);
        showSignedInPage();
        openForm(QStringLiteral("{}"), QString(), callbackName);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->popup(), PageTimeout);
        QSignalSpy spy(m_page->popup(), &BrowserPopup::callbackRequested);
        closePopup();
        QCOMPARE(spy.count(), calls);
        if (calls) {
            QCOMPARE(spy.first().first().toString(), QStringLiteral("refresh()"));
            QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->requests(QStringLiteral("web/home/refreshed")).size(), 1, PageTimeout);
        } else {
            // The absence of a request can only be checked after a fixed wait.
            QTest::qWait(500);
            QCOMPARE((*m_sim)->requests(QStringLiteral("web/home/refreshed")).size(), 0);
        }
    }

    // Escape is not a close key for the popup; it must still exist and be visible afterwards.
    void escapeLeavesThePopupOpen()
    {
        showSignedInPage();
        openForm(QStringLiteral("{}"), QString(), QStringLiteral("refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->popup(), PageTimeout);
        QTest::keyClick(m_page->popup(), Qt::Key_Escape);
        QTest::qWait(100);
        QVERIFY(m_page->popup());
        QVERIFY(m_page->popup()->isVisible());
        closePopup();
    }

    // Destroying the page destroys its popup at once (checked without QTRY) and suppresses the
    // close callback.
    void popupGoesWithTheHomePageWithoutCallingBack()
    {
        showSignedInPage();
        openForm(QStringLiteral("{}"), QString(), QStringLiteral("refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->popup(), PageTimeout);
        QPointer<BrowserPopup> popup = m_page->popup();
        QSignalSpy spy(popup.data(), &BrowserPopup::callbackRequested);
        m_page.reset();
        QVERIFY(!popup);
        QCOMPARE(spy.count(), 0);
    }

    void newWindowsAskedByThePageAreCancelled_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("link with a new-window target")
            << QStringLiteral("document.getElementById(\"newWindowLink\").click();");
        QTest::newRow("window.open") << QStringLiteral("window.open(\"/web/home/popup?from=open\");");
        QTest::newRow("window.open with features")
            << QStringLiteral("window.open(\"/web/home/popup?from=features\", \"\", \"width=300,height=200\");");
    }

    void newWindowsAskedByThePageAreCancelled()
    {
        QFETCH(QString, script);
        showSignedInPage();
        BrowserView *browser = browserOf(m_page.get());
        QList<QWebEnginePage::WebWindowType> asked;
        // The original hook is copied before it is replaced, so the wrapper only records each
        // request and leaves the decision to the original.
        const auto decide = browser->refuseNewWindow;
        browser->refuseNewWindow = [&](QWebEnginePage::WebWindowType type) {
            asked.append(type);
            return decide(type);
        };
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        browser->runJavaScript(script);
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, PageTimeout);
        // After the hook fired, a second of waiting lets any window or popup request that would
        // follow show up.
        QTest::qWait(1000);
        QCOMPARE((*m_sim)->requests(QStringLiteral("web/home/popup")).size(), 0);
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Only windows that were not there before the script ran and are visible count as new.
        QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
                             [&](QWidget *w) { return w->isVisible() && !windowsBefore.contains(w); }));
        QVERIFY(!m_page->popup());
    }

    void contextMenuEndsWithShowDevTools()
    {
        showSignedInPage();
        auto *view = browserOf(m_page.get())->findChild<QWebEngineView *>();
        QVERIFY(view);
        // The web engine view can hand input to a focus proxy child; the click goes there when it
        // exists.
        QWidget *renderer = view->focusProxy() ? view->focusProxy() : view;
        QMenu *menu = nullptr;
        // A right click, as the dealer gives it; the browser asks for the menu once its page has seen the click.
        for (int attempt = 0; attempt < 50 && !menu; ++attempt) {
            QTest::mouseClick(renderer, Qt::RightButton, {}, QPoint(200, 200));
            QTest::qWait(300);
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        }
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        QVERIFY(actions.size() >= 2);
        QCOMPARE(actions.last()->text(), QStringLiteral("Show DevTools"));
        QVERIFY(actions.at(actions.size() - 2)->isSeparator());
        actions.last()->trigger();
        menu->close();
        // DevTools counts as shown once a visible top-level window with that exact title exists.
        const auto devToolsShown = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::any_of(windows.cbegin(), windows.cend(),
                               [](QWidget *w) { return w->isVisible() && w->windowTitle() == u"DevTools"; });
        };
        QTRY_VERIFY(devToolsShown());
    }
};

VANTREL_BROWSER_TEST_MAIN(HomePageTest)
#include "tst_homepage.moc"
