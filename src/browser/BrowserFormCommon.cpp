/*
 * Installs the shared browser rules: a DevTools context-menu item, and refusal of every new-window
 * kind. It also makes a browser, retrying on a 300 ms timer until it is made or reports itself
 * initialized.
 */
#include "browser/BrowserFormCommon.h"

#include "platform/webengine/BrowserView.h"

// Every kind Qt WebEngine asks for: a foreground or background tab, a popup, a window.
bool isCancelledNewWindow(QWebEnginePage::WebWindowType type)
{
    switch (type) {
    case QWebEnginePage::WebBrowserTab:
    case QWebEnginePage::WebBrowserBackgroundTab:
    case QWebEnginePage::WebDialog:
    case QWebEnginePage::WebBrowserWindow: return true;
    }
    // Reached only for a type outside the four listed, which is not refused.
    return false;
}

void installBrowserFormRules(BrowserView *browser)
{
    browser->extendContextMenu = [](ContextMenuRequest &menu) {
        menu.addSeparator();
        menu.addItem(DevToolsCommandId, QStringLiteral("Show DevTools"));
    };
    browser->runContextMenuCommand = [browser](int commandId, const QPoint &point) {
        if (commandId == DevToolsCommandId)
            browser->showDevTools(point);
    };
    browser->refuseNewWindow = isCancelledNewWindow;
}

BrowserStarter::BrowserStarter(QObject *owner) : QObject(owner)
{
    m_retryTimer.setInterval(300);
    connect(&m_retryTimer, &QTimer::timeout, this, &BrowserStarter::retry);
}

void BrowserStarter::start(BrowserView *browser)
{
    m_browser = browser;
    if (!browser->createBrowser())
        m_retryTimer.start();
}

void BrowserStarter::retry()
{
    m_retryTimer.stop();
    // The timer is stopped first, so each attempt runs once. A freed browser ends the retries,
    // since the QPointer then reads null.
    if (m_browser && !m_browser->createBrowser() && !m_browser->initialized())
        m_retryTimer.start();
}
