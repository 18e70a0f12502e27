#include "tests/browser/BrowserTestSupport.h"

#include "browser/BrowserReportForm.h"
#include "browser/BrowserRuntimeSetup.h"
#include "platform/webengine/BrowserView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

int RunBrowserTests(int argc, char **argv, std::unique_ptr<QObject> (*makeTests)())
{
    std::unique_ptr<BrowserEngine> runtime = CreateBrowserRuntime();
    QApplication app(argc, argv);
    if (!runtime->StartMainProcess())
        return 1;
    std::unique_ptr<QObject> tests = makeTests();
    const int failed = QTest::qExec(tests.get(), argc, argv);
    // Browsers the last test left open close while events still flow, before the test object goes.
    CloseBrowsersNow(QApplication::topLevelWidgets());
    tests.reset();
    runtime.reset();
    return failed;
}

int WebViewsLeft()
{
    const QWidgetList widgets = QApplication::allWidgets();
    return int(std::count_if(widgets.cbegin(), widgets.cend(),
                             [](QWidget *w) { return qobject_cast<QWebEngineView *>(w) != nullptr; }));
}

QByteArray PageWithScript(const QString &script, const QString &body)
{
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>page</title></head><body>") +
            body + QStringLiteral("<script>") + script + QStringLiteral("</script></body></html>"))
        .toUtf8();
}

SimReply HtmlReply(const QByteArray &body)
{
    SimReply reply;
    reply.Body = body;
    reply.ContentType = "text/html;charset=UTF-8";
    return reply;
}

TModalRun RunModal(BrowserReportForm &form, bool acceptDialogs)
{
    auto *browser = form.findChild<BrowserView *>(QStringLiteral("browserView"));
    TModalRun run;
    bool loadFailed = false;
    QObject::connect(browser, &BrowserView::OnLoadEnd, &form, [&](bool ok) { loadFailed |= !ok; });
    QElapsedTimer sinceDone;
    QElapsedTimer total;
    total.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            run.DialogTexts << box->text();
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
        QWebEnginePage *page = browser->Page();
        const bool done = (page && page->title().startsWith(QStringLiteral("done"))) || loadFailed;
        run.TimedOut = total.elapsed() > 30000;
        if (!done && !run.TimedOut)
            return;
        // Give the page's last alerts time to arrive before the dealer closes the window.
        if (!sinceDone.isValid())
            sinceDone.start();
        if (sinceDone.elapsed() < 300 && !run.TimedOut)
            return;
        run.Title = page ? page->title() : QString();
        run.ClosedByDealer = true;
        form.close();
        run.HiddenAtOnce = !form.isVisible() && browser->Page() != nullptr;
    });
    poll.start();
    run.Result = form.exec();
    run.BrowserGone = browser->Page() == nullptr;
    return run;
}
