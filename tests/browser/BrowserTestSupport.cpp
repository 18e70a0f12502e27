/*
 * Support shared by the browser tests. A main driver creates the browser runtime before the
 * application and tears things down in reverse, and a counter reports live web views. Small
 * builders produce HTML pages and replies for the simulator. runModal drives a report form's modal
 * loop from a timer, answering message boxes and closing the form once its page reports it is done
 * or time runs out.
 */
#include "tests/browser/BrowserTestSupport.h"

#include "browser/BrowserReportForm.h"
#include "browser/BrowserRuntimeSetup.h"
#include "platform/webengine/BrowserView.h"
#include "platform/widgets/Outcomes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

int runBrowserTests(int argc, char **argv, std::unique_ptr<QObject> (*makeTests)())
{
    // The runtime is created before the application object exists; if it fails to start, no test
    // runs and the result is 1.
    std::unique_ptr<BrowserEngine> runtime = createBrowserRuntime();
    GuardedApplication app(argc, argv);
    if (!runtime->start())
        return 1;
    std::unique_ptr<QObject> tests = makeTests();
    // qExec returns the number of failed tests, which becomes the exit code.
    const int failed = QTest::qExec(tests.get(), argc, argv);
    // Browsers the last test left open close while events still flow, before the test object goes.
    closeBrowsersNow(QApplication::topLevelWidgets());
    tests.reset();
    runtime.reset();
    return failed;
}

// Counts every QWebEngineView still alive, hidden ones included.
int webViewsLeft()
{
    const QWidgetList widgets = QApplication::allWidgets();
    return int(std::count_if(widgets.cbegin(), widgets.cend(),
                             [](QWidget *w) { return qobject_cast<QWebEngineView *>(w) != nullptr; }));
}

QByteArray pageWithScript(const QString &script, const QString &body)
{
    // The script comes last in the body, so the body's elements already exist when it runs.
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>page</title></head><body>") +
            body + QStringLiteral("<script>") + script + QStringLiteral("</script></body></html>"))
        .toUtf8();
}

SimReply htmlReply(const QByteArray &body)
{
    SimReply reply;
    reply.body = body;
    reply.contentType = "text/html;charset=UTF-8";
    return reply;
}

ModalRun runModal(BrowserReportForm &form, bool acceptDialogs)
{
    // A 50 ms timer runs inside form.exec and answers any modal message box by clicking the button
    // with the chosen role, or the first button when none has it.
    auto *browser = form.findChild<BrowserView *>(QStringLiteral("browserView"));
    ModalRun run;
    bool loadFailed = false;
    QObject::connect(browser, &BrowserView::loadFinished, &form, [&](bool ok) { loadFailed |= !ok; });
    QElapsedTimer sinceDone;
    QElapsedTimer total;
    total.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            run.dialogTexts << box->text();
            // An alert has only its accepting button.
            const auto role = acceptDialogs ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
            QAbstractButton *answer = box->buttons().value(0);
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == role)
                    answer = button;
            if (answer)
                answer->click();
            return;
        }
        if (!form.isVisible())
            return;
        QWebEnginePage *page = browser->webPage();
        // The page reports completion through a title starting with "done"; any failed load counts
        // as done too.
        const bool done = (page && page->title().startsWith(QStringLiteral("done"))) || loadFailed;
        // Recomputed on every tick; after 30 s the form is closed whatever the page state.
        run.timedOut = total.elapsed() > 30000;
        if (!done && !run.timedOut)
            return;
        // Give the page's last alerts time to arrive before the dealer closes the window.
        if (!sinceDone.isValid())
            sinceDone.start();
        if (sinceDone.elapsed() < 300 && !run.timedOut)
            return;
        run.title = page ? page->title() : QString();
        run.closedByDealer = true;
        form.close();
        // True when close hid the form while its browser page still existed at that moment.
        run.hiddenAtOnce = !form.isVisible() && browser->webPage() != nullptr;
    });
    poll.start();
    run.result = form.exec();
    // Checked after exec returns, that is, after the modal loop has ended.
    run.browserGone = browser->webPage() == nullptr;
    return run;
}
