/*
 * Runs a modal form around one browser page and ends it when the page reports back through an
 * alert. showEvent installs the alert, question and new-window hooks and starts the browser, and
 * browserCreated then loads the page. Each alert is held and read on a queued call; a marked
 * report that takeReport accepts leads to done(Accepted). Closing takes two rounds. The first
 * close hides the form, asks the browser to close and is ignored. Once the browser's closing or
 * closed signal sets m_canClose, a queued close is accepted and leaves the loop that exec is
 * running.
 */
#include "browser/BrowserReportForm.h"

#include "browser/BrowserFormCommon.h"
#include "core/ProgramSettings.h"
#include "platform/webengine/BrowserView.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QUrl>

bool isBrowserReport(const QString &messageText)
{
    // The size test comes first so left(14) always compares exactly 14 characters:
    // "callbackveltro{...}" matches, while "CallBack" (8 characters) fails.
    return messageText.size() >= 14 &&
           QStringView(messageText).left(14).compare(u"CallBackVeltro", Qt::CaseInsensitive) == 0;
}

QString browserReportPayload(const QString &messageText)
{
    // mid(15) skips the marker and one more character: "CallBackVeltro:{"a":1} " gives {"a":1}. A
    // text of 14 or 15 characters gives an empty payload.
    return messageText.mid(15).trimmed();
}

BrowserReportForm::BrowserReportForm(QWidget *owner, const QString &pagePath) : BaseDialog(owner), m_pagePath(pagePath)
{
    browserStarter = new BrowserStarter(this);
    resetDialogState();
}

BrowserReportForm::~BrowserReportForm()
{
    // If the form is destroyed while exec's loop runs, the loop is ended here; exec's guard then
    // sees the form gone and touches none of its members.
    if (m_modalLoop)
        m_modalLoop->exit();
    if (browserView) {
        // The hooks capture this, so they are cleared so that the browser cannot call into a
        // destroyed form.
        browserView->takeJavaScriptAlert = nullptr;
        browserView->refuseJavaScriptQuestion = nullptr;
        browserView->refuseNewWindow = nullptr;
    }
}

void BrowserReportForm::resetDialogState()
{
    clearPendingAlert();
    m_canClose = false;
    m_closing = false;
}

void BrowserReportForm::attachBrowser(BrowserView *window)
{
    browserView = window;
    connect(window, &BrowserView::browserCreated, this, &BrowserReportForm::browserCreated);
    connect(window, &BrowserView::browserClosing, this, &BrowserReportForm::browserClosing);
    connect(window, &BrowserView::browserClosed, this, &BrowserReportForm::browserGone);
}

// The modal run ends when the form has really closed (after its browser), not when closing hides it.
int BrowserReportForm::exec()
{
    // A nested exec is refused with Rejected.
    if (m_modalLoop)
        return Rejected;
    QPointer<BrowserReportForm> guard(this);
    // The default is Cancel, so any close ends with Rejected unless done(Accepted) set the result
    // first.
    setResult(Rejected);
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    show();
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    // The form may have been deleted during the loop; in that case nothing of it is touched.
    if (!guard)
        return Rejected;
    m_modalLoop = nullptr;
    setAttribute(Qt::WA_ShowModal, wasShowModal);
    return result();
}

// Setting a modal result asks the form to close, as the close button does.
void BrowserReportForm::done(int result)
{
    // The result is kept while close waits for the browser; the loop ends later, in closeEvent.
    setResult(result);
    close();
}

void BrowserReportForm::reject()
{
    close();
}

void BrowserReportForm::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    // Shows raised by the window system are skipped, so the hooks are set and the browser is
    // started only on a show the program asked for.
    if (event->spontaneous())
        return;
    browserView->takeJavaScriptAlert = [this](const QUrl &, const QString &msg) { return takeAlert(msg); };
    browserView->refuseJavaScriptQuestion = [this](const QUrl &, const QString &) { return refuseQuestion(); };
    browserView->refuseNewWindow = isCancelledNewWindow;
    browserStarter->start(browserView);
}

void BrowserReportForm::browserCreated()
{
    browserView->load(platformBaseUrl() + m_pagePath);
}

// A second alert while one waits to be read is dropped unseen.
bool BrowserReportForm::takeAlert(const QString &msg)
{
    // Still true, so the dropped alert is also kept from the browser.
    if (m_pendingAlert)
        return true;
    m_messageText = msg;
    m_pendingAlert = true;
    // Read once the page's script has gone on.
    QMetaObject::invokeMethod(
        this, [this] { readPendingAlert(); }, Qt::QueuedConnection);
    return true;
}

bool BrowserReportForm::refuseQuestion() const
{
    // Confirm and prompt dialogs are answered with no only while an alert waits; otherwise false
    // leaves them to the browser.
    return m_pendingAlert;
}

void BrowserReportForm::clearPendingAlert()
{
    m_messageText.clear();
    m_pendingAlert = false;
}

void BrowserReportForm::readPendingAlert()
{
    bool reported = false;
    // Alerts without the marker are cleared silently. If takeReport returns false, the form stays
    // open.
    if (m_pendingAlert && isBrowserReport(m_messageText))
        reported = takeReport(browserReportPayload(m_messageText));
    clearPendingAlert();
    if (reported)
        done(Accepted);
}

bool BrowserReportForm::closeBrowserFirst()
{
    // m_canClose is read before closing starts, so the first call returns false. m_closing keeps
    // hide and closeBrowser to a single run.
    const bool canClose = m_canClose;
    if (!m_closing) {
        m_closing = true;
        hide();
        browserView->closeBrowser();
    }
    return canClose;
}

void BrowserReportForm::closeEvent(QCloseEvent *event)
{
    // The first close is ignored. The queued close from closeLater comes back here with m_canClose
    // set.
    if (!closeBrowserFirst()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_modalLoop)
        m_modalLoop->exit();
}

void BrowserReportForm::browserClosing()
{
    // When destroyChildWindow returns false, the form may close now; otherwise it waits for
    // browserClosed, which browserGone handles.
    if (!browserView->destroyChildWindow()) {
        m_canClose = true;
        closeLater();
    }
}

void BrowserReportForm::browserGone()
{
    m_canClose = true;
    closeLater();
}

// The close runs once the browser's handler has returned.
void BrowserReportForm::closeLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
