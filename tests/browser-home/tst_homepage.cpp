#include "browser/BrowserPopup.h"
#include "browser/PlatformHomePage.h"
#include "gui/JsLiteral.h"
#include "gui/MainWindowPageList.h"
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

constexpr int PageTimeout = 30000;

} // namespace

// A password with everything that could break out of the sign-in script.
const QString Password = QStringLiteral("pa\"ss\\wo'rd</script>青槐\n");

class THomePageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TSimSession> m_sim;
    Session m_session;
    std::unique_ptr<PlatformHomePage> m_page;

    BrowserView *Browser(QWidget *form) const
    {
        return form->findChild<BrowserView *>(QStringLiteral("browserHost"));
    }

    // Shows the home page and waits until it has signed in.
    void ShowSignedInPage()
    {
        m_page = std::make_unique<PlatformHomePage>(m_session);
        m_page->show();
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->Requests(QStringLiteral("web/home/signin")).size(), 1, PageTimeout);
    }

    void OpenForm(const QString &paramJson, const QString &optionJson, const QString &callbackName = {})
    {
        Browser(m_page.get())
            ->ExecuteJavaScript(
                QStringLiteral("openOrder(location.origin + \"/web/home/popup\", %1, %2, %3, \"\");")
                    .arg(JsStringLiteral(paramJson), JsStringLiteral(optionJson), JsStringLiteral(callbackName)));
    }

    void ClosePopup()
    {
        QPointer<BrowserPopup> popup = m_page->Popup();
        popup->close();
        QVERIFY(!m_page->Popup());
        QTRY_VERIFY(!popup);
    }

  private slots:
    void init()
    {
        m_sim = std::make_unique<TSimSession>();
        QVERIFY(m_sim->Started());
        m_session.signIn({QStringLiteral("C1"), QString(), QStringLiteral("S1"), QStringLiteral("dealer01"), Password});
    }

    void cleanup()
    {
        // The browsers close first, while events flow, as the program closes them before its pages go.
        CloseBrowsersNow(QApplication::topLevelWidgets());
        if (m_page && m_page->Popup())
            delete m_page->Popup();
        m_page.reset();
        m_sim.reset();
    }

    void signsInOnceWithTheExactCredentials()
    {
        ShowSignedInPage();
        QCOMPARE((*m_sim)->Requests(QStringLiteral("web/home/login")).first().Query, QStringLiteral("pagetype=3"));
        const QJsonObject fields =
            QJsonDocument::fromJson((*m_sim)->Requests(QStringLiteral("web/home/signin")).first().Body).object();
        QCOMPARE(fields.value(QLatin1String("username")).toString(), m_session.userName());
        // A password field drops line breaks, as it does when the dealer types; everything else arrives.
        QCOMPARE(fields.value(QLatin1String("password")).toString(), Password.chopped(1));
        // Once used, the password is kept nowhere.
        QVERIFY(m_session.takePassword().isEmpty());

        Browser(m_page.get())->LoadURL(PlatformBaseUrl() + QStringLiteral("/web/home/login?pagetype=3"));
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->Requests(QStringLiteral("web/home/login")).size(), 2, PageTimeout);
        QTest::qWait(1500);
        QCOMPARE((*m_sim)->Requests(QStringLiteral("web/home/signin")).size(), 1);
    }

    void openFormAppliesTheWindowOptions_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QSize>("size");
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
        ShowSignedInPage();
        OpenForm(QStringLiteral("{\"id\":\"7\",\"q\":\"a b\"}"), options);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->Popup(), PageTimeout);
        QCOMPARE(m_page->Popup()->windowTitle(), caption);
        QCOMPARE(m_page->Popup()->isMaximized(), maximized);
        if (!maximized)
            QCOMPARE(m_page->Popup()->size(), size);
        QCOMPARE(m_page->Popup()->StartAddress(), PlatformBaseUrl() + QStringLiteral("/web/home/popup?id=7&q=a b"));
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->Requests(QStringLiteral("web/home/popupopened")).size(), 1, PageTimeout);
        QCOMPARE((*m_sim)->Requests(QStringLiteral("web/home/popup")).first().Query, QStringLiteral("id=7&q=a%20b"));
        ClosePopup();
    }

    void secondOpenFormWhileThePopupIsOpenDoesNothing()
    {
        ShowSignedInPage();
        OpenForm(QStringLiteral("{\"id\":\"1\"}"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_page->Popup(), PageTimeout);
        QPointer<BrowserPopup> first = m_page->Popup();
        OpenForm(QStringLiteral("{\"id\":\"2\"}"), QStringLiteral("{\"title\":\"second\"}"));
        QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->Requests(QStringLiteral("web/home/popupopened")).size(), 1, PageTimeout);
        QTest::qWait(1000);
        QCOMPARE(m_page->Popup(), first.data());
        QCOMPARE(m_page->Popup()->windowTitle(), QStringLiteral("frmBrowserForm"));
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                               [](QWidget *w) { return qobject_cast<BrowserPopup *>(w) != nullptr; }),
                 1);
        ClosePopup();
        OpenForm(QStringLiteral("{\"id\":\"3\"}"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_page->Popup(), PageTimeout);
        QVERIFY(m_page->Popup() != first.data());
        QVERIFY(m_page->Popup()->StartAddress().endsWith(QStringLiteral("?id=3")));
        ClosePopup();
    }

    void closingThePopupCallsBackIntoTheHomePage_data()
    {
        QTest::addColumn<QString>("callbackName");
        QTest::addColumn<int>("calls");
        QTest::newRow("refresh with empty parameters") << QStringLiteral("refresh") << 1;
        QTest::newRow("no callback name") << QString() << 0;
    }

    void closingThePopupCallsBackIntoTheHomePage()
    {
        QFETCH(QString, callbackName);
        QFETCH(int, calls);
        ShowSignedInPage();
        OpenForm(QStringLiteral("{}"), QString(), callbackName);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->Popup(), PageTimeout);
        QSignalSpy spy(m_page->Popup(), &BrowserPopup::callbackRequested);
        ClosePopup();
        QCOMPARE(spy.count(), calls);
        if (calls) {
            QCOMPARE(spy.first().first().toString(), QStringLiteral("refresh()"));
            QTRY_COMPARE_WITH_TIMEOUT((*m_sim)->Requests(QStringLiteral("web/home/refreshed")).size(), 1, PageTimeout);
        } else {
            QTest::qWait(500);
            QCOMPARE((*m_sim)->Requests(QStringLiteral("web/home/refreshed")).size(), 0);
        }
    }

    void escapeLeavesThePopupOpen()
    {
        ShowSignedInPage();
        OpenForm(QStringLiteral("{}"), QString(), QStringLiteral("refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->Popup(), PageTimeout);
        QTest::keyClick(m_page->Popup(), Qt::Key_Escape);
        QTest::qWait(100);
        QVERIFY(m_page->Popup());
        QVERIFY(m_page->Popup()->isVisible());
        ClosePopup();
    }

    void popupGoesWithTheHomePageWithoutCallingBack()
    {
        ShowSignedInPage();
        OpenForm(QStringLiteral("{}"), QString(), QStringLiteral("refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(m_page->Popup(), PageTimeout);
        QPointer<BrowserPopup> popup = m_page->Popup();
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
        ShowSignedInPage();
        BrowserView *browser = Browser(m_page.get());
        QList<int> asked;
        const auto decide = browser->OnBeforePopup;
        browser->OnBeforePopup = [&](const PopupRequest &request) {
            asked.append(int(request.TargetDisposition));
            return decide(request);
        };
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        browser->ExecuteJavaScript(script);
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, PageTimeout);
        QVERIFY2(asked.first() >= WOD_NEW_FOREGROUND_TAB && asked.first() <= WOD_NEW_WINDOW,
                 qPrintable(QString::number(asked.first())));
        QTest::qWait(1000);
        QCOMPARE((*m_sim)->Requests(QStringLiteral("web/home/popup")).size(), 0);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
                             [&](QWidget *w) { return w->isVisible() && !windowsBefore.contains(w); }));
        QVERIFY(!m_page->Popup());
    }

    void contextMenuEndsWithShowDevTools()
    {
        ShowSignedInPage();
        auto *view = Browser(m_page.get())->findChild<QWebEngineView *>();
        QVERIFY(view);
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
        const auto devToolsShown = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::any_of(windows.cbegin(), windows.cend(),
                               [](QWidget *w) { return w->isVisible() && w->windowTitle() == u"DevTools"; });
        };
        QTRY_VERIFY(devToolsShown());
    }
};

VANTREL_BROWSER_TEST_MAIN(THomePageTest)
#include "tst_homepage.moc"
