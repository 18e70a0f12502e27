#include "browser/BrowserPopup.h"

#include "browser/BrowserFormCommon.h"
#include "browser/HomePageRules.h"
#include "platform/webengine/BrowserView.h"
#include "ui_BrowserPopup.h"

#include <QCloseEvent>

BrowserPopup::BrowserPopup(QWidget *owner, const QString &address, const QString &parameters)
    : BaseDialog(owner), url(address), paramJson(parameters), ui(std::make_unique<Ui::BrowserPopup>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    browserStarter = new BrowserStarter(this);
    installBrowserFormRules(ui->browserHost);
    prepareStartAddress();
}

BrowserPopup::~BrowserPopup()
{
    ui->browserHost->refuseNewWindow = nullptr;
    ui->browserHost->runContextMenuCommand = nullptr;
}

void BrowserPopup::prepareStartAddress()
{
    ui->browserHost->defaultUrl = browserStartAddress(url, paramJson);
}

QString BrowserPopup::startAddress() const
{
    return ui->browserHost->defaultUrl;
}

void BrowserPopup::showEvent(QShowEvent *e)
{
    BaseDialog::showEvent(e);
    if (!e->spontaneous())
        browserStarter->start(ui->browserHost);
}

// A dialog would hide itself on Esc, skipping the callback and leaving the reference set; this is a plain
// window, and Esc belongs to the page it shows.
void BrowserPopup::reject() {}

// Tells the home page what the page asked to be called when this window closes; the close goes on anyway.
void BrowserPopup::requestCallback()
{
    if (m_pageCallbackName.isEmpty())
        return;
    emit callbackRequested(browserCallbackText(m_pageCallbackName, m_pageCallbackParameters));
}

// The window is freed once its browser has gone (the page before its view), never under a page still drawing.
void BrowserPopup::formClose()
{
    emit closing();
    closeBrowsers({this}, this, [this] { deleteLater(); });
}

void BrowserPopup::closeEvent(QCloseEvent *e)
{
    requestCallback();
    formClose();
    e->accept();
}
