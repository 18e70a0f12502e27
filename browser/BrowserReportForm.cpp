/*
 * A dialog that shows a browser page at PlatformBaseUrl() plus a page path and waits for the page
 * to report through a JavaScript alert whose text starts with CallBackVeltro. The browser calls
 * browserJsDialog, which stores the alert under m_jsDialogInfoCS and queues WMPendingJSDialog on
 * the GUI thread. That method hands the payload to TakeReport and accepts the form if it returns
 * true. Closing takes two passes: the first close hides the form and asks the browser to close,
 * then the browser's close callbacks set m_canClose and queue a second close that is accepted.
 * exec runs its own event loop, which that accepted close ends.
 */
#include "browser/BrowserReportForm.h"

#include "browser/BrowserFormCommon.h"
#include "gui/MainWindowPageList.h"
#include "platform/webengine/BrowserView.h"
#include "platform/base/Abort.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

bool IsBrowserReport(const QString &messageText)
{
    // The prefix match ignores case. For example, "callbackveltro:ok" counts as a report, while
    // any text shorter than 14 characters never does.
    return messageText.size() >= 14 &&
           QStringView(messageText).left(14).compare(u"CallBackVeltro", Qt::CaseInsensitive) == 0;
}

QString BrowserReportPayload(const QString &messageText)
{
    // Skips the 14-character prefix plus one separator character, then trims. "CallBackVeltro:ok "
    // gives "ok", and a bare "CallBackVeltro" gives an empty payload.
    return messageText.mid(15).trimmed();
}

BrowserReportForm::BrowserReportForm(QWidget *owner, const QString &pagePath) : BaseDialog(owner), m_pagePath(pagePath)
{
    browserStarter = new BrowserStarter(this);
    FormCreate();
}

BrowserReportForm::~BrowserReportForm()
{
    // Ends a running exec loop. exec then finds its guard cleared and returns Rejected without
    // touching the freed form.
    if (m_modalLoop)
        m_modalLoop->exit();
    // Clears the handlers whose lambdas capture this, so browser callbacks arriving later cannot
    // reach the destroyed form.
    if (browserView) {
        browserView->OnJsdialog = nullptr;
        browserView->OnBeforePopup = nullptr;
    }
    std::lock_guard lock(m_jsDialogInfoCS);
    m_callback.reset();
}

void BrowserReportForm::FormCreate()
{
    std::lock_guard lock(m_jsDialogInfoCS);
    ClearPendingDialog();
    m_canClose = false;
    m_closing = false;
}

void BrowserReportForm::AttachBrowser(BrowserView *window)
{
    browserView = window;
    connect(window, &BrowserView::OnAfterCreated, this, &BrowserReportForm::browserCreated);
    connect(window, &BrowserView::OnClose, this, &BrowserReportForm::browserClosing);
    connect(window, &BrowserView::OnBeforeClose, this, &BrowserReportForm::browserBeforeClose);
}

// The modal run ends when the form has really closed (after its browser), not when closing hides it.
int BrowserReportForm::exec()
{
    // A nested exec while one is already running is refused.
    if (m_modalLoop)
        return Rejected;
    QPointer<BrowserReportForm> guard(this);
    // The result starts as Rejected, so a form closed without an accepted report returns Rejected.
    setResult(Rejected);
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    show();
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return Rejected;
    m_modalLoop = nullptr;
    setAttribute(Qt::WA_ShowModal, wasShowModal);
    return result();
}

// Setting a modal result asks the form to close, as the close button does.
void BrowserReportForm::done(int result)
{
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
    // Show events coming from the window system, such as a restore, do not reinstall the handlers
    // or start the browser again.
    if (event->spontaneous())
        return;
    browserView->OnJsdialog = [this](const JsDialogRequest &request) { return browserJsDialog(request); };
    browserView->OnBeforePopup = [this](const PopupRequest &request) { return browserBeforePopup(request); };
    browserStarter->start(browserView);
}

void BrowserReportForm::browserCreated()
{
    RunHandler([&] { browserView->LoadURL(PlatformBaseUrl() + m_pagePath); });
}

bool BrowserReportForm::browserBeforePopup(const PopupRequest &request)
{
    return IsCancelledPopup(request.TargetDisposition);
}

JsDialogAnswer BrowserReportForm::browserJsDialog(const JsDialogRequest &request)
{
    std::lock_guard lock(m_jsDialogInfoCS);
    // While one alert waits for the GUI thread, any further dialogs are swallowed.
    if (m_pendingDlg)
        return JsDialogAnswer::Suppress;
    // Confirm and prompt dialogs get the browser's default handling.
    if (request.DialogType != JSDIALOGTYPE_ALERT) {
        ClearPendingDialog();
        return JsDialogAnswer::Default;
    }
    m_originUrl = request.OriginUrl;
    m_messageText = request.MessageText;
    m_defaultPromptText = request.DefaultPromptText;
    m_dialogType = request.DialogType;
    m_callback = request.Callback;
    m_pendingDlg = true;
    // Read once the browser's handler has returned, on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this] { RunHandler([&] { WMPendingJSDialog(); }); }, Qt::QueuedConnection);
    // Handled tells the browser the dialog is answered here. The stored callback is never
    // continued, only dropped by ClearPendingDialog.
    return JsDialogAnswer::Handled;
}

// Runs under m_jsDialogInfoCS. The stored callback is dropped without being continued.
void BrowserReportForm::ClearPendingDialog()
{
    m_originUrl.clear();
    m_messageText.clear();
    m_defaultPromptText.clear();
    m_pendingDlg = false;
    m_dialogType = JSDIALOGTYPE_ALERT;
    m_callback.reset();
}

void BrowserReportForm::WMPendingJSDialog()
{
    bool reported = false;
    {
        std::lock_guard lock(m_jsDialogInfoCS);
        if (m_pendingDlg && m_dialogType == JSDIALOGTYPE_ALERT && IsBrowserReport(m_messageText))
            reported = TakeReport(BrowserReportPayload(m_messageText));
        ClearPendingDialog();
    }
    // Runs after the lock is released, so closing the form does not happen under m_jsDialogInfoCS.
    if (reported)
        done(Accepted);
}

bool BrowserReportForm::FormCloseQuery()
{
    // The value is read before the browser is asked to close. The first call therefore returns
    // false and the close is ignored, and only a close after the browser callbacks set m_canClose
    // is accepted.
    const bool canClose = m_canClose;
    if (!m_closing) {
        m_closing = true;
        hide();
        browserView->CloseBrowser(true);
    }
    return canClose;
}

void BrowserReportForm::closeEvent(QCloseEvent *event)
{
    bool canClose = false;
    RunHandler([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_modalLoop)
        m_modalLoop->exit();
}

void BrowserReportForm::browserClosing()
{
    RunHandler([&] {
        // If DestroyChildWindow returns false, the form may close now. Otherwise it waits for
        // OnBeforeClose to allow the close.
        if (!browserView->DestroyChildWindow()) {
            m_canClose = true;
            CloseLater();
        }
    });
}

void BrowserReportForm::browserBeforeClose()
{
    RunHandler([&] {
        m_canClose = true;
        CloseLater();
    });
}

void BrowserReportForm::moveEvent(QMoveEvent *event)
{
    BaseDialog::moveEvent(event);
    // Moves are passed on only once the browser exists.
    if (browserView && browserView->Initialized())
        browserView->NotifyMoveOrResizeStarted();
}

// The close runs once the browser's handler has returned.
void BrowserReportForm::CloseLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
