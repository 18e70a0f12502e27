#include "tests/browser/BrowserTestSupport.h"

#include "platform/webengine/BrowserView.h"
#include "tools/platform-sim/PlatformSim.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

class TestBrowserRuntime : public QObject
{
    Q_OBJECT

  private slots:
    void bridge_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("five texts")
            << "jsextension.openform('https://a.b/p?x=1', '{\\\"id\\\":\\\"7\\\"}', '{\\\"title\\\":\\\"订单\\\"}',"
               " 'refresh', '1, \\'a\\'');"
            << QStringList{"https://a.b/p?x=1", "{\"id\":\"7\"}", "{\"title\":\"订单\"}", "refresh", "1, 'a'"};
        QTest::newRow("missing ones are empty, others are read as text")
            << "jsextension.openform('u', null, 5);" << QStringList{"u", "", "5", "", ""};
    }

    // Page script reaches the program through window.jsextension on windows that enable it.
    void bridge()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, expected);
        PlatformSim sim;
        QVERIFY(sim.start());
        sim.setReply(QStringLiteral("page"), htmlReply(pageWithScript(call)));

        BrowserView window;
        window.setJsExtensionEnabled(true);
        QSignalSpy requests(&window, &BrowserView::openFormRequested);
        window.defaultUrl = sim.baseUrl() + QStringLiteral("/page");
        QVERIFY(window.createBrowser());
        window.show();

        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 20000);
        QStringList got;
        for (const QVariant &argument : requests.first())
            got << argument.toString();
        QCOMPARE(got, expected);
    }

    // Every page has the extension, but a window that did not enable it hears nothing.
    void bridgeOffByDefault()
    {
        PlatformSim sim;
        QVERIFY(sim.start());
        sim.setReply(
            QStringLiteral("page"),
            htmlReply(pageWithScript("jsextension.openform('u', '', '', '', '');"
                                     " setTimeout(function () { document.title = 'done ' + typeof jsextension; },"
                                     " 500);")));
        BrowserView window;
        QSignalSpy requests(&window, &BrowserView::openFormRequested);
        window.defaultUrl = sim.baseUrl() + QStringLiteral("/page");
        QVERIFY(window.createBrowser());
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(window.webPage()->title(), QStringLiteral("done object"), 20000);
        QTest::qWait(300);
        QCOMPARE(requests.size(), 0);
    }

    // A maximised form that gets its browser after it is shown stays maximised, though the browser makes
    // the form's window anew.
    void shownFormKeepsItsStateWhenTheBrowserComes()
    {
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *browser = new BrowserView(&form);
        layout->addWidget(browser);
        form.setWindowState(Qt::WindowMaximized);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const WId before = form.winId();
        QVERIFY(browser->createBrowser());
        QTRY_VERIFY_WITH_TIMEOUT(browser->webPage() && form.winId() != before, 10000);
        QVERIFY(form.windowState() & Qt::WindowMaximized);
        QVERIFY(form.windowHandle()->windowStates() & Qt::WindowMaximized);
    }

    // The close handshake: browserClosing, then (when the owner destroyed the browser) browserClosed, both later.
    void closeHandshake()
    {
        BrowserView window;
        QVERIFY(window.createBrowser());
        QSignalSpy closes(&window, &BrowserView::browserClosing);
        QSignalSpy goneEvents(&window, &BrowserView::browserClosed);
        bool destroyed = false;
        connect(&window, &BrowserView::browserClosing, &window, [&] { destroyed = window.destroyChildWindow(); });
        window.closeBrowser();
        QCOMPARE(closes.size(), 0);
        QTRY_COMPARE(goneEvents.size(), 1);
        QCOMPARE(closes.size(), 1);
        QVERIFY(destroyed);
        QVERIFY(!window.initialized());
        QVERIFY(!window.createBrowser());
    }

    void browserGoesPageFirst_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("closed, then the window goes") << true;
        QTest::newRow("window deleted with its browser") << false;
    }

    // Qt WebEngine wants a page deleted before its view. A closed browser goes while the event loop runs: its
    // view is hidden at once, the page and then the view are deleted a moment later, and browserClosed comes
    // only then. A window deleted with its browser still open takes it down at once, in the same order.
    void browserGoesPageFirst()
    {
        QFETCH(bool, closeFirst);
        PlatformSim sim;
        QVERIFY(sim.start());
        sim.setReply(QStringLiteral("page"), htmlReply(pageWithScript(QStringLiteral("document.title = 'shown';"))));
        auto window = std::make_unique<BrowserView>();
        window->defaultUrl = sim.baseUrl() + QStringLiteral("/page");
        QVERIFY(window->createBrowser());
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(window->webPage()->title(), QStringLiteral("shown"), 20000);

        QStringList gone;
        QPointer<QWebEngineView> view = window->findChild<QWebEngineView *>();
        // A page deleted while its view still shows it would be deleted while it may still be drawing.
        connect(window->webPage(), &QObject::destroyed, this, [&] {
            gone << (view && view->isVisible() ? QStringLiteral("page, view shown") : QStringLiteral("page"));
        });
        connect(view, &QObject::destroyed, this, [&] { gone << QStringLiteral("view"); });
        if (closeFirst) {
            QStringList goneAtBeforeClose;
            connect(window.get(), &BrowserView::browserClosed, this, [&] { goneAtBeforeClose = gone; });
            bool finished = false;
            closeBrowsers({window.get()}, this, [&] { finished = true; });
            QVERIFY(!finished);
            QTRY_VERIFY(finished);
            QCOMPARE(goneAtBeforeClose, QStringList({QStringLiteral("page"), QStringLiteral("view")}));
            QVERIFY(!window->hasBrowser());
        }
        window.reset();
        QCOMPARE(gone, QStringList({QStringLiteral("page"), QStringLiteral("view")}));
    }

    // Closing the browsers of windows that have none, or of no window at all, finishes at once.
    void closingWithoutBrowsersFinishesAtOnce()
    {
        BrowserView neverMade;
        bool finished = false;
        closeBrowsers({&neverMade, nullptr}, this, [&] { finished = true; });
        QVERIFY(finished);
        closeBrowsersNow({});
    }
};

VANTREL_BROWSER_TEST_MAIN(TestBrowserRuntime)

#include "test_browser_runtime.moc"
