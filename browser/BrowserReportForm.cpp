#include "browser/BrowserReportForm.h"

#include "gui/uPublicFunction.h"
#include "platform/cef/ChromiumWindow.h"
#include "platform/vcl/Abort.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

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
    : TFrmBaseForm(owner), FPagePath(pagePath)
{
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TBrowserReportForm::Timer1Timer);
    FormCreate();
}

TBrowserReportForm::~TBrowserReportForm()
{
    if (FModalLoop)
        FModalLoop->exit();
    if (ChromiumWindow1) {
        ChromiumWindow1->OnJsdialog = nullptr;
        ChromiumWindow1->OnBeforePopup = nullptr;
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

void TBrowserReportForm::AttachBrowser(TChromiumWindow *window)
{
    ChromiumWindow1 = window;
    connect(window, &TChromiumWindow::OnAfterCreated, this, &TBrowserReportForm::ChromiumWindow1AfterCreated);
    connect(window, &TChromiumWindow::OnClose, this, &TBrowserReportForm::ChromiumWindow1Close);
    connect(window, &TChromiumWindow::OnBeforeClose, this, &TBrowserReportForm::ChromiumWindow1BeforeClose);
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
    TFrmBaseForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TBrowserReportForm::FormShow()
{
    RunHandler([&] {
        ChromiumWindow1->OnJsdialog = [this](const TCefJsDialogRequest &request) {
            return ChromiumWindow1Jsdialog(request);
        };
        ChromiumWindow1->OnBeforePopup = [this](const TCefPopupRequest &request) {
            return ChromiumWindow1BeforePopup(request);
        };
        if (!ChromiumWindow1->CreateBrowser())
            Timer1->start();
    });
}

void TBrowserReportForm::Timer1Timer()
{
    RunHandler([&] {
        Timer1->stop();
        if (!ChromiumWindow1->CreateBrowser() && !ChromiumWindow1->Initialized())
            Timer1->start();
    });
}

void TBrowserReportForm::ChromiumWindow1AfterCreated()
{
    RunHandler([&] { ChromiumWindow1->LoadURL(PlatformBaseUrl() + FPagePath); });
}

bool TBrowserReportForm::ChromiumWindow1BeforePopup(const TCefPopupRequest &request)
{
    return request.TargetDisposition >= WOD_NEW_FOREGROUND_TAB && request.TargetDisposition <= WOD_NEW_WINDOW;
}

TCefJsDialogAnswer TBrowserReportForm::ChromiumWindow1Jsdialog(const TCefJsDialogRequest &request)
{
    std::lock_guard lock(FJSDialogInfoCS);
    if (FPendingDlg)
        return TCefJsDialogAnswer::Suppress;
    if (request.DialogType != JSDIALOGTYPE_ALERT) {
        ClearPendingDialog();
        return TCefJsDialogAnswer::Default;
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
    return TCefJsDialogAnswer::Handled;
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
        ChromiumWindow1->CloseBrowser(true);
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

void TBrowserReportForm::ChromiumWindow1Close()
{
    RunHandler([&] {
        if (!ChromiumWindow1->DestroyChildWindow()) {
            FCanClose = true;
            CloseLater();
        }
    });
}

void TBrowserReportForm::ChromiumWindow1BeforeClose()
{
    RunHandler([&] {
        FCanClose = true;
        CloseLater();
    });
}

void TBrowserReportForm::moveEvent(QMoveEvent *event)
{
    TFrmBaseForm::moveEvent(event);
    if (ChromiumWindow1 && ChromiumWindow1->Initialized())
        ChromiumWindow1->NotifyMoveOrResizeStarted();
}

// The close runs once the browser's handler has returned.
void TBrowserReportForm::CloseLater()
{
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
