#include "browser/uBrowserForm.h"

#include "browser/BrowserFormCommon.h"
#include "browser/HomePageRules.h"
#include "gui/uPublicFunction.h"
#include "platform/cef/ChromiumWindow.h"
#include "platform/vcl/Abort.h"
#include "ui_FrmBrowserForm.h"

#include <QCloseEvent>
#include <QTimer>

TfrmBrowserForm::TfrmBrowserForm(QWidget *owner, const QString &fUrl, const QString &fParamJson)
    : TFrmBaseForm(owner), Url(fUrl), ParamJson(fParamJson), ui(std::make_unique<Ui::FrmBrowserForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TfrmBrowserForm::Timer1Timer);
    InstallBrowserFormRules(ui->CEFWindowParent1);
    FormCreate();
}

TfrmBrowserForm::~TfrmBrowserForm()
{
    ui->CEFWindowParent1->OnBeforePopup = nullptr;
    ui->CEFWindowParent1->OnContextMenuCommand = nullptr;
}

void TfrmBrowserForm::FormCreate()
{
    ui->CEFWindowParent1->DefaultUrl = BrowserStartAddress(Url, ParamJson);
}

QString TfrmBrowserForm::StartAddress() const
{
    return ui->CEFWindowParent1->DefaultUrl;
}

void TfrmBrowserForm::showEvent(QShowEvent *e)
{
    TFrmBaseForm::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmBrowserForm::FormShow()
{
    RunHandler([&] { CreateBrowserOrRetry(ui->CEFWindowParent1, Timer1); });
}

void TfrmBrowserForm::Timer1Timer()
{
    RunHandler([&] { RetryBrowserCreation(ui->CEFWindowParent1, Timer1); });
}

// A dialog would hide itself on Esc, skipping the callback and leaving the reference set; this is a plain
// window, and Esc belongs to the page it shows.
void TfrmBrowserForm::reject() {}

// Tells the home page what the page asked to be called when this window closes; the close goes on anyway.
void TfrmBrowserForm::FormCloseQuery()
{
    if (FCallBackFuncName.isEmpty())
        return;
    emit callbackRequested(BrowserCallbackText(FCallBackFuncName, FCallBackFuncParams));
}

// The window is freed once its browser has gone (the page before its view), never under a page still drawing.
void TfrmBrowserForm::FormClose()
{
    emit Closing();
    CloseBrowsers({this}, this, [this] { deleteLater(); });
}

void TfrmBrowserForm::closeEvent(QCloseEvent *e)
{
    RunHandler([&] { FormCloseQuery(); });
    FormClose();
    e->accept();
}
