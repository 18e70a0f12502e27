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
    return messageText.size() >= 14 &&
           QStringView(messageText).left(14).compare(u"CallBackVeltro", Qt::CaseInsensitive) == 0;
}

QString BrowserReportPayload(const QString &messageText)
{
    return messageText.mid(15).trimmed();
}

TBrowserReportForm::TBrowserReportForm(QWidget *owner, const QString &pagePath)
    : BaseDialog(owner), FPagePath(pagePath)
{
    browserStarter = new BrowserStarter(this);
    FormCreate();
}

TBrowserReportForm::~TBrowserReportForm()
{
    if (FModalLoop)
        FModalLoop->exit();
    if (browserView) {
        browserView->OnJsdialog = nullptr;
        browserView->OnBeforePopup = nullptr;
    }
    std::lock_guard lock(FJSDialogInfoCS);
    FCallback.reset();
}

void TBrowserReportForm::FormCreate()
{
    std::lock_guard lock(FJSDialogInfoCS);
    ClearPendingDialog();
    FCanClose = false;
    FClosing = false;
}

void TBrowserReportForm::AttachBrowser(BrowserView *window)
{
    browserView = window;
    connect(window, &BrowserView::OnAfterCreated, this, &TBrowserReportForm::browserCreated);
    connect(window, &BrowserView::OnClose, this, &TBrowserReportForm::browserClosing);
    connect(window, &BrowserView::OnBeforeClose, this, &TBrowserReportForm::browserBeforeClose);
}

// The modal run ends when the form has really closed (after its browser), not when closing hides it.
int TBrowserReportForm::exec()
{
    if (FModalLoop)
        return Rejected;
    QPointer<TBrowserReportForm> guard(this);
    setResult(Rejected);
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    show();
    QEventLoop loop;
    FModalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return Rejected;
    FModalLoop = nullptr;
    setAttribute(Qt::WA_ShowModal, wasShowModal);
    return result();
}

// Setting a modal result asks the form to close, as the close button does.
void TBrowserReportForm::done(int result)
{
    setResult(result);
    close();
}

void TBrowserReportForm::reject()
{
    close();
}

void TBrowserReportForm::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    if (event->spontaneous())
        return;
    browserView->OnJsdialog = [this](const JsDialogRequest &request) { return browserJsDialog(request); };
    browserView->OnBeforePopup = [this](const PopupRequest &request) { return browserBeforePopup(request); };
    browserStarter->start(browserView);
}

void TBrowserReportForm::browserCreated()
{
    RunHandler([&] { browserView->LoadURL(PlatformBaseUrl() + FPagePath); });
}

bool TBrowserReportForm::browserBeforePopup(const PopupRequest &request)
{
    return IsCancelledPopup(request.TargetDisposition);
}

JsDialogAnswer TBrowserReportForm::browserJsDialog(const JsDialogRequest &request)
{
    std::lock_guard lock(FJSDialogInfoCS);
    if (FPendingDlg)
        return JsDialogAnswer::Suppress;
    if (request.DialogType != JSDIALOGTYPE_ALERT) {
        ClearPendingDialog();
        return JsDialogAnswer::Default;
    }
    FOriginUrl = request.OriginUrl;
    FMessageText = request.MessageText;
    FDefaultPromptText = request.DefaultPromptText;
    FDialogType = request.DialogType;
    FCallback = request.Callback;
    FPendingDlg = true;
    // Read once the browser's handler has returned, on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this] { RunHandler([&] { WMPendingJSDialog(); }); }, Qt::QueuedConnection);
    return JsDialogAnswer::Handled;
}

// Runs under FJSDialogInfoCS. The stored callback is dropped without being continued.
void TBrowserReportForm::ClearPendingDialog()
{
    FOriginUrl.clear();
    FMessageText.clear();
    FDefaultPromptText.clear();
    FPendingDlg = false;
    FDialogType = JSDIALOGTYPE_ALERT;
    FCallback.reset();
}

void TBrowserReportForm::WMPendingJSDialog()
{
    bool reported = false;
    {
        std::lock_guard lock(FJSDialogInfoCS);
        if (FPendingDlg && FDialogType == JSDIALOGTYPE_ALERT && IsBrowserReport(FMessageText))
            reported = TakeReport(BrowserReportPayload(FMessageText));
        ClearPendingDialog();
    }
    if (reported)
        done(Accepted);
}

bool TBrowserReportForm::FormCloseQuery()
{
    const bool canClose = FCanClose;
    if (!FClosing) {
        FClosing = true;
        hide();
        browserView->CloseBrowser(true);
    }
    return canClose;
}

void TBrowserReportForm::closeEvent(QCloseEvent *event)
{
    bool canClose = false;
    RunHandler([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    if (FModalLoop)
        FModalLoop->exit();
}

void TBrowserReportForm::browserClosing()
{
    RunHandler([&] {
        if (!browserView->DestroyChildWindow()) {
            FCanClose = true;
            CloseLater();
        }
    });
}

void TBrowserReportForm::browserBeforeClose()
{
    RunHandler([&] {
        FCanClose = true;
        CloseLater();
    });
}

void TBrowserReportForm::moveEvent(QMoveEvent *event)
{
    BaseDialog::moveEvent(event);
    if (browserView && browserView->Initialized())
        browserView->NotifyMoveOrResizeStarted();
}

// The close runs once the browser's handler has returned.
void TBrowserReportForm::CloseLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
