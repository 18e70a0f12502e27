/*
 * Exercises runWhileBusy and postFormWhileBusy against a simulated HTTP server and a host-name
 * lookup that can be held open. Each case builds a small window with a line edit and a button,
 * starts work that runs off the GUI thread, and then checks the window's enabled and busy state,
 * which follow-up ran and on which thread, and what the message box recorder caught. The cases
 * cover a slowly trickled answer, exceptions in the work or in what follows, deleting the window
 * mid-request, two overlapping requests on one window, and a post with no address.
 */
#include "core/PlatformRequests.h"
#include "platform/base/Exception.h"
#include "platform/base/ThreadLeftovers.h"
#include "platform/net/Http.h"
#include "platform/widgets/BusyWindow.h"
#include "publishing/FormPostWhileBusy.h"
#include "tests/support/HeldHostLookup.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// A request the dealer waits for runs off the GUI thread: the window paints and takes events meanwhile but
// no input, what follows runs once, on the GUI thread, and a window that goes cancels its request.
class TestBusyWindow : public QObject
{
    Q_OBJECT
  private slots:
    void answerArrivesOnTheGuiThread();
    void failuresEndLikeAHandler_data();
    void failuresEndLikeAHandler();
    void closingTheWindowLetsTheRequestGo_data();
    void closingTheWindowLetsTheRequestGo();
    void nestedRequestsHoldTheWindowUntilTheLast();
    void stoppedFormPostEndsTheAction();
};

namespace
{

// Focus starts on the edit, so a case can check that focus comes back there after the busy spell.
struct BusyTestWindow {
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    QPushButton *button = new QPushButton(QStringLiteral("登录"), &window);
    BusyTestWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        window.show();
        edit->setFocus();
    }
};

} // namespace

void TestBusyWindow::answerArrivesOnTheGuiThread()
{
    SimSession sim;
    QVERIFY(sim.started());
    SimReply slow;
    slow.body = R"({"success":true})";
    slow.trickleMs = 100; // about 1.6 s for the whole body
    sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), slow);

    MessageBoxRecorder messages;
    BusyTestWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Button clicks count input, which must be refused, and ticks of a 50 ms timer count events,
    // which must keep arriving.
    int clicks = 0;
    connect(w.button, &QPushButton::clicked, [&] { ++clicks; });
    int ticks = 0; // the event loop keeps turning while the request runs
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);

    QThread *answeredOn = nullptr;
    QByteArray answer;
    runWhileBusy<QByteArray>(
        &w.window,
        [&](const BackgroundTask::CancelCheck &cancelled) {
            RequestReply response = postMultipartForm(sim.url(QStringLiteral("uploadtool/cust/loginSubmit")),
                                                      std::make_unique<MultipartForm>(), cancelled);
            // A reply that does not go on becomes an exception, which would reach the message
            // recorder instead of the answer.
            if (!response.goesOn())
                throw Exception(failureText(response));
            return std::move(response).value();
        },
        [&](QByteArray response) {
            answeredOn = QThread::currentThread();
            answer = response;
        });
    // runWhileBusy returns at once with the window disabled and marked busy, so the click and
    // typed keys below must be lost.
    QVERIFY(!w.window.isEnabled());
    QVERIFY(BusyWindow::isBusy(&w.window));
    QTest::mouseClick(w.button, Qt::LeftButton);
    QTest::keyClicks(&w.window, QStringLiteral("abc"));
    // Stops on either the answer or a box, so a failure shows its box text instead of a bare
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT(answeredOn != nullptr || !messages.calls().isEmpty(), 10000);
    QVERIFY2(messages.calls().isEmpty(), qPrintable(messages.texts().join(u'|')));

    QCOMPARE(answeredOn, qApp->thread());
    QCOMPARE(answer, QByteArray(R"({"success":true})"));
    // At least 10 ticks of 50 ms means the event loop ran for half a second or more during the
    // request.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(clicks, 0);
    QVERIFY(w.edit->text().isEmpty());
    QVERIFY(w.window.isEnabled());
    QVERIFY(!BusyWindow::isBusy(&w.window));
    QCOMPARE(QApplication::focusWidget(), w.edit);
}

void TestBusyWindow::failuresEndLikeAHandler_data()
{
    QTest::addColumn<bool>("inWork");
    QTest::newRow("error in the work") << true;
    QTest::newRow("error in what follows") << false;
}

// The work and what follows return their outcomes; an exception of theirs is the unexpected, which the one
// backstop shows in the default error box, once, and the window takes input again.
void TestBusyWindow::failuresEndLikeAHandler()
{
    QFETCH(bool, inWork);
    MessageBoxRecorder messages;
    BusyTestWindow w;
    bool done = false;
    auto fail = [] { throw Exception(QStringLiteral("登录失败")); };
    // Without a result type the work returns nothing and what follows takes no argument.
    runWhileBusy(
        &w.window,
        [&](const BackgroundTask::CancelCheck &) {
            if (inWork)
                fail();
        },
        [&] {
            done = true;
            if (!inWork)
                fail();
        });
    QTRY_VERIFY(w.window.isEnabled());
    QTRY_COMPARE(messages.texts(), QStringList{QStringLiteral("登录失败")});
    // done stays false when the work threw, because what follows then never runs.
    QCOMPARE(done, !inWork);
    QCOMPARE(messages.calls().at(0).caption, QApplication::applicationName());
    QCOMPARE(messages.calls().at(0).icon, MessageIcon::Error);
}

void TestBusyWindow::closingTheWindowLetsTheRequestGo_data()
{
    QTest::addColumn<bool>("lookupHeld");
    QTest::newRow("the answer does not come") << false;
    QTest::newRow("the host name lookup does not end") << true;
}

// The close does not wait for the request: the request is cancelled and ends on its own, even while its host
// name is still being looked up, and nothing follows it.
void TestBusyWindow::closingTheWindowLetsTheRequestGo()
{
    QFETCH(bool, lookupHeld);
    SimSession sim;
    QVERIFY(sim.started());
    SimReply hang;
    hang.hang = true;
    sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), hang);
    // Counts lookups it is holding; only the held row sends the request to its address, so the
    // lookup there never ends on its own.
    HeldHostLookup lookup;
    const QString url = lookupHeld ? HeldHostLookup::url(QStringLiteral("uploadtool/cust/loginSubmit"))
                                   : sim.url(QStringLiteral("uploadtool/cust/loginSubmit"));

    auto *w = new BusyTestWindow;
    bool followed = false;
    QString error;
    std::atomic_bool workEnded = false;
    runWhileBusy<bool>(
        &w->window,
        [&](const BackgroundTask::CancelCheck &cancelled) {
            const RequestReply response = postMultipartForm(url, std::make_unique<MultipartForm>(), cancelled);
            error = failureText(response);
            workEnded = true;
            return response.goesOn();
        },
        [&](bool) { followed = true; });
    if (lookupHeld)
        QTRY_COMPARE(lookup.holding(), 1);
    else
        QTRY_COMPARE(sim->requests(QStringLiteral("uploadtool/cust/loginSubmit")).size(), 1);

    // Deleting the window cancels the request; the lookup is still held afterwards, showing the
    // work ended without waiting for it.
    delete w;
    QCOMPARE(lookup.holding(), lookupHeld ? 1 : 0);
    QTRY_VERIFY(workEnded);
    QCOMPARE(lookup.holding(), lookupHeld ? 1 : 0);
    // The work itself still finishes and sees a cancelled reply.
    QCOMPARE(error, QStringLiteral("Request cancelled"));
    // No worker thread is left once the cancelled work has ended.
    QTRY_COMPARE(leftoverThreadCount(), 0);
    QVERIFY(!followed);
    // Lets the held lookup finish so it does not outlive the case.
    lookup.release();
}

void TestBusyWindow::nestedRequestsHoldTheWindowUntilTheLast()
{
    BusyTestWindow w;
    std::atomic_bool releaseSecond = false;
    int followed = 0;
    // The first request ends at once and its follow-up runs, but the window stays disabled while
    // the second one is still looping.
    runWhileBusy(
        &w.window, [](const BackgroundTask::CancelCheck &) {}, [&] { ++followed; });
    runWhileBusy(
        &w.window,
        [&](const BackgroundTask::CancelCheck &cancelled) {
            // Checking cancelled() as well lets the loop end if the window goes before the flag is
            // set.
            while (!releaseSecond && !cancelled())
                QThread::msleep(10);
        },
        [&] { ++followed; });
    QTRY_COMPARE(followed, 1);
    QVERIFY(!w.window.isEnabled());
    releaseSecond = true;
    QTRY_COMPARE(followed, 2);
    QVERIFY(w.window.isEnabled());
}

// A post that stops (no address) ends its action silently: the window takes input again and nothing follows.
void TestBusyWindow::stoppedFormPostEndsTheAction()
{
    MessageBoxRecorder messages;
    BusyTestWindow w;
    w.window.show();
    bool followed = false;
    // An empty address makes the post stop without a box or a follow-up.
    postFormWhileBusy(&w.window, QString(), std::make_unique<MultipartForm>(), [&](RequestReply) { followed = true; });
    QTRY_VERIFY(!BusyWindow::isBusy(&w.window));
    // A short wait so that a late follow-up or box would still be caught.
    QTest::qWait(50);
    QVERIFY(!followed);
    QVERIFY(messages.calls().isEmpty());
}

VANTREL_TEST_MAIN(TestBusyWindow)
#include "test_busy_window.moc"
