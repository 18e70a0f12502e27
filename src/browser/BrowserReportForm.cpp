#include "browser/BrowserReportForm.h"

#include "browser/BrowserFormCommon.h"
#include "gui/MainWindowPageList.h"
#include "platform/webengine/BrowserView.h"
#include "platform/widgets/RunHandler.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

bool isBrowserReport(const QString &messageText)
{
    return messageText.size() >= 14 &&
           QStringView(messageText).left(14).compare(u"CallBackVeltro", Qt::CaseInsensitive) == 0;
}

QString browserReportPayload(const QString &messageText)
{
    return messageText.mid(15).trimmed();
}

BrowserReportForm::BrowserReportForm(QWidget *owner, const QString &pagePath) : BaseDialog(owner), m_pagePath(pagePath)
{
    browserStarter = new BrowserStarter(this);
    resetDialogState();
}

BrowserReportForm::~BrowserReportForm()
{
    if (m_modalLoop)
        m_modalLoop->exit();
    if (browserView) {
        browserView->onJsdialog = nullptr;
        browserView->onBeforePopup = nullptr;
    }
    std::lock_guard lock(m_jsDialogInfoCS);
    m_callback.reset();
}

void BrowserReportForm::resetDialogState()
{
    std::lock_guard lock(m_jsDialogInfoCS);
    clearPendingDialog();
    m_canClose = false;
    m_closing = false;
}

void BrowserReportForm::attachBrowser(BrowserView *window)
{
    browserView = window;
    connect(window, &BrowserView::onAfterCreated, this, &BrowserReportForm::browserCreated);
    connect(window, &BrowserView::onClose, this, &BrowserReportForm::browserClosing);
    connect(window, &BrowserView::onBeforeClose, this, &BrowserReportForm::browserBeforeClose);
}

// The modal run ends when the form has really closed (after its browser), not when closing hides it.
int BrowserReportForm::exec()
{
    if (m_modalLoop)
        return Rejected;
    QPointer<BrowserReportForm> guard(this);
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
    if (event->spontaneous())
        return;
    browserView->onJsdialog = [this](const JsDialogRequest &request) { return browserJsDialog(request); };
    browserView->onBeforePopup = [this](const PopupRequest &request) { return browserBeforePopup(request); };
    browserStarter->start(browserView);
}

void BrowserReportForm::browserCreated()
{
    runHandler([&] { browserView->loadURL(platformBaseUrl() + m_pagePath); });
}

bool BrowserReportForm::browserBeforePopup(const PopupRequest &request)
{
    return isCancelledPopup(request.targetDisposition);
}

JsDialogAnswer BrowserReportForm::browserJsDialog(const JsDialogRequest &request)
{
    std::lock_guard lock(m_jsDialogInfoCS);
    if (m_pendingDlg)
        return JsDialogAnswer::Suppress;
    if (request.dialogType != JSDIALOGTYPE_ALERT) {
        clearPendingDialog();
        return JsDialogAnswer::Default;
    }
    m_originUrl = request.originUrl;
    m_messageText = request.messageText;
    m_defaultPromptText = request.defaultPromptText;
    m_dialogType = request.dialogType;
    m_callback = request.callback;
    m_pendingDlg = true;
    // Read once the browser's handler has returned, on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this] { runHandler([&] { wmPendingJSDialog(); }); }, Qt::QueuedConnection);
    return JsDialogAnswer::Handled;
}

// Runs under m_jsDialogInfoCS. The stored callback is dropped without being continued.
void BrowserReportForm::clearPendingDialog()
{
    m_originUrl.clear();
    m_messageText.clear();
    m_defaultPromptText.clear();
    m_pendingDlg = false;
    m_dialogType = JSDIALOGTYPE_ALERT;
    m_callback.reset();
}

void BrowserReportForm::wmPendingJSDialog()
{
    bool reported = false;
    {
        std::lock_guard lock(m_jsDialogInfoCS);
        if (m_pendingDlg && m_dialogType == JSDIALOGTYPE_ALERT && isBrowserReport(m_messageText))
            reported = takeReport(browserReportPayload(m_messageText));
        clearPendingDialog();
    }
    if (reported)
        done(Accepted);
}

bool BrowserReportForm::closeBrowserFirst()
{
    const bool canClose = m_canClose;
    if (!m_closing) {
        m_closing = true;
        hide();
        browserView->closeBrowser(true);
    }
    return canClose;
}

void BrowserReportForm::closeEvent(QCloseEvent *event)
{
    bool canClose = false;
    runHandler([&] { canClose = closeBrowserFirst(); });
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
    runHandler([&] {
        if (!browserView->destroyChildWindow()) {
            m_canClose = true;
            closeLater();
        }
    });
}

void BrowserReportForm::browserBeforeClose()
{
    runHandler([&] {
        m_canClose = true;
        closeLater();
    });
}

void BrowserReportForm::moveEvent(QMoveEvent *event)
{
    BaseDialog::moveEvent(event);
    if (browserView && browserView->initialized())
        browserView->notifyMoveOrResizeStarted();
}

// The close runs once the browser's handler has returned.
void BrowserReportForm::closeLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
