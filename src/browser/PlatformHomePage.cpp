#include "browser/PlatformHomePage.h"

#include "browser/BrowserFormCommon.h"
#include "browser/BrowserPopup.h"
#include "browser/HomePageRules.h"
#include "core/ProgramSettings.h"
#include "core/Session.h"
#include "platform/webengine/BrowserView.h"
#include "ui_PlatformHomePage.h"

#include <QCloseEvent>

PlatformHomePage::PlatformHomePage(Session &session, QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::PlatformHomePage>()), m_session(session)
{
    ui->setupUi(this);
    browserStarter = new BrowserStarter(this);

    BrowserView *browser = ui->browserHost;
    installBrowserFormRules(browser);
    browser->setJsExtensionEnabled(true);
    connect(browser, &BrowserView::loadFinished, this, &PlatformHomePage::loadingStateChanged);
    connect(browser, &BrowserView::browserClosing, this, &PlatformHomePage::browserClosing);
    connect(browser, &BrowserView::browserClosed, this, &PlatformHomePage::browserGone);
    // The bridge delivers on the GUI thread already; the popup opens once the page's call has returned.
    connect(browser, &BrowserView::openFormRequested, this, &PlatformHomePage::openPublicForm, Qt::QueuedConnection);
    prepareLoginAddress();
}

PlatformHomePage::~PlatformHomePage()
{
    // The popup has no owner but lives on this page's behalf: it goes with the page, without calling back
    // into a page that is going, and no browser page outlives the runtime at the program's end.
    delete m_popup.data();
    if (ui->browserHost) {
        ui->browserHost->refuseNewWindow = nullptr;
        ui->browserHost->runContextMenuCommand = nullptr;
    }
}

void PlatformHomePage::prepareLoginAddress()
{
    m_loadFinished = false;
    m_canClose = false;
    ui->browserHost->defaultUrl = platformBaseUrl() + QStringLiteral("/web/home/login?pagetype=3");
}

void PlatformHomePage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        browserStarter->start(ui->browserHost);
}

// Signs the dealer in to the page once, after the first load; reloads and later navigation run nothing, so
// the password is not kept past this point.
void PlatformHomePage::loadingStateChanged()
{
    if (m_loadFinished)
        return;
    m_loadFinished = true;
    for (const QString &script : signInScripts(m_session.userName(), m_session.takePassword()))
        ui->browserHost->runJavaScript(script);
}

void PlatformHomePage::openPublicForm(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                                      const QString &pageCallbackName, const QString &pageCallbackParameters)
{
    if (m_popup)
        return;
    m_popup = new BrowserPopup(nullptr, url, reqParamJson);
    connect(m_popup, &BrowserPopup::callbackRequested, this, &PlatformHomePage::runPopupCallback);
    // Once it is closing another may open, while this one still takes its browser down.
    connect(m_popup, &BrowserPopup::closing, this, [this] { m_popup = nullptr; });
    if (!formOptionJson.isEmpty()) {
        const PopupWindowOptions options = parsePopupWindowOptions(formOptionJson);
        if (options.valid) {
            m_popup->setWindowTitle(options.title);
            if (options.maximized) {
                m_popup->setWindowState(Qt::WindowMaximized);
            } else {
                if (options.width > 0)
                    m_popup->resize(options.width, m_popup->height());
                if (options.height > 0)
                    m_popup->resize(m_popup->width(), options.height);
            }
        }
    }
    m_popup->setPageCallbackName(pageCallbackName);
    m_popup->setPageCallbackParameters(pageCallbackParameters);
    m_popup->show();
}

// The popup's call text, run as script in this page: the page names what is to happen when its window closes.
void PlatformHomePage::runPopupCallback(const QString &callText)
{
    ui->browserHost->runJavaScript(callText);
}

// The browser's window control goes, and the page closes, only after the browser's own handler has returned.
void PlatformHomePage::browserClosing()
{
    QMetaObject::invokeMethod(
        this, [this] { ui->browserHost->destroyChildWindow(); }, Qt::QueuedConnection);
}

void PlatformHomePage::browserGone()
{
    m_canClose = true;
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void PlatformHomePage::closeEvent(QCloseEvent *e)
{
    setAttribute(Qt::WA_DeleteOnClose);
    e->accept();
}
