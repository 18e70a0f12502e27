#include "browser/uMainPage.h"

#include "browser/BrowserFormCommon.h"
#include "browser/HomePageRules.h"
#include "browser/uBrowserForm.h"
#include "core/Session.h"
#include "gui/uPublicFunction.h"
#include "platform/cef/ChromiumWindow.h"
#include "platform/vcl/Abort.h"
#include "ui_FrmMainPage.h"

#include <QCloseEvent>
#include <QTimer>

TFrmMainPage::TFrmMainPage(Session &session, QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::FrmMainPage>()), m_session(session)
{
    ui->setupUi(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TFrmMainPage::Timer1Timer);

    TChromiumWindow *browser = ui->CEFWindowParent1;
    InstallBrowserFormRules(browser);
    browser->SetJsExtensionEnabled(true);
    connect(browser, &TChromiumWindow::OnLoadEnd, this, &TFrmMainPage::Chromium1LoadingStateChange);
    connect(browser, &TChromiumWindow::OnClose, this, &TFrmMainPage::Chromium1Close);
    connect(browser, &TChromiumWindow::OnBeforeClose, this, &TFrmMainPage::Chromium1BeforeClose);
    // The bridge delivers on the GUI thread already; the popup opens once the page's call has returned.
    connect(
        browser, &TChromiumWindow::OpenFormRequested, this,
        [this](const QString &url, const QString &reqParamJson, const QString &formOptionJson,
               const QString &callBackFuncName, const QString &callBackFuncParams) {
            RunHandler(
                [&] { OpenPublicForm(url, reqParamJson, formOptionJson, callBackFuncName, callBackFuncParams); });
        },
        Qt::QueuedConnection);
    FormCreate();
}

TFrmMainPage::~TFrmMainPage()
{
    // The popup has no owner but lives on this page's behalf: it goes with the page, without calling back
    // into a page that is going, and no browser page outlives the runtime at the program's end.
    delete FPopup.data();
    if (ui->CEFWindowParent1) {
        ui->CEFWindowParent1->OnBeforePopup = nullptr;
        ui->CEFWindowParent1->OnContextMenuCommand = nullptr;
    }
}

void TFrmMainPage::FormCreate()
{
    FLoadFinished = false;
    FCanClose = false;
    ui->CEFWindowParent1->DefaultUrl = PlatformBaseUrl() + QStringLiteral("/web/home/login?pagetype=3");
}

void TFrmMainPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFrmMainPage::FormShow()
{
    RunHandler([&] { CreateBrowserOrRetry(ui->CEFWindowParent1, Timer1); });
}

void TFrmMainPage::Timer1Timer()
{
    RunHandler([&] { RetryBrowserCreation(ui->CEFWindowParent1, Timer1); });
}

// Signs the dealer in to the page once, after the first load; reloads and later navigation run nothing, so
// the password is not kept past this point.
void TFrmMainPage::Chromium1LoadingStateChange()
{
    RunHandler([&] {
        if (FLoadFinished)
            return;
        FLoadFinished = true;
        for (const QString &script : SignInScripts(m_session.userName(), m_session.takePassword()))
            ui->CEFWindowParent1->ExecuteJavaScript(script, QStringLiteral("about:blank"), 0);
    });
}

void TFrmMainPage::OpenPublicForm(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                                  const QString &callBackFuncName, const QString &callBackFuncParams)
{
    if (FPopup)
        return;
    FPopup = new TfrmBrowserForm(nullptr, url, reqParamJson);
    connect(FPopup, &TfrmBrowserForm::callbackRequested, this, &TFrmMainPage::runPopupCallback);
    // Once it is closing another may open, while this one still takes its browser down.
    connect(FPopup, &TfrmBrowserForm::Closing, this, [this] { FPopup = nullptr; });
    if (!formOptionJson.isEmpty()) {
        const TPopupWindowOptions options = ParsePopupWindowOptions(formOptionJson);
        if (options.Valid) {
            FPopup->setWindowTitle(options.Title);
            if (options.Maximized) {
                FPopup->setWindowState(Qt::WindowMaximized);
            } else {
                if (options.Width > 0)
                    FPopup->resize(options.Width, FPopup->height());
                if (options.Height > 0)
                    FPopup->resize(FPopup->width(), options.Height);
            }
        }
    }
    FPopup->SetCallBackFuncName(callBackFuncName);
    FPopup->SetCallBackFuncParams(callBackFuncParams);
    FPopup->show();
}

// The popup's call text, run as script in this page: the page names what is to happen when its window closes.
void TFrmMainPage::runPopupCallback(const QString &callText)
{
    RunHandler([&] { ui->CEFWindowParent1->ExecuteJavaScript(callText, QStringLiteral("about:blank"), 0); });
}

// The browser's window control goes, and the page closes, only after the browser's own handler has returned.
void TFrmMainPage::Chromium1Close()
{
    QMetaObject::invokeMethod(
        this, [this] { ui->CEFWindowParent1->DestroyChildWindow(); }, Qt::QueuedConnection);
}

void TFrmMainPage::Chromium1BeforeClose()
{
    FCanClose = true;
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void TFrmMainPage::closeEvent(QCloseEvent *e)
{
    setAttribute(Qt::WA_DeleteOnClose);
    e->accept();
}

void TFrmMainPage::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    if (ui->CEFWindowParent1->Initialized())
        ui->CEFWindowParent1->NotifyMoveOrResizeStarted();
}
