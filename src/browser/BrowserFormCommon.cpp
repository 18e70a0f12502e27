#include "browser/BrowserFormCommon.h"

#include "platform/webengine/BrowserView.h"
#include "platform/widgets/RunHandler.h"

bool isCancelledPopup(WindowOpenDisposition disposition)
{
    return disposition >= WOD_NEW_FOREGROUND_TAB && disposition <= WOD_NEW_WINDOW;
}

void installBrowserFormRules(BrowserView *browser)
{
    browser->onBeforeContextMenu = [](ContextMenuRequest &menu) {
        menu.addSeparator();
        menu.addItem(DevToolsCommandId, QStringLiteral("Show DevTools"));
    };
    browser->onContextMenuCommand = [browser](int commandId, const QPoint &point) {
        if (commandId == DevToolsCommandId)
            browser->showDevTools(point);
    };
    browser->onBeforePopup = [](const PopupRequest &request) { return isCancelledPopup(request.targetDisposition); };
}

BrowserStarter::BrowserStarter(QObject *owner) : QObject(owner)
{
    m_retryTimer.setInterval(300);
    connect(&m_retryTimer, &QTimer::timeout, this, &BrowserStarter::retry);
}

void BrowserStarter::start(BrowserView *browser)
{
    m_browser = browser;
    runHandler([&] {
        if (!browser->createBrowser())
            m_retryTimer.start();
    });
}

void BrowserStarter::retry()
{
    runHandler([&] {
        m_retryTimer.stop();
        if (m_browser && !m_browser->createBrowser() && !m_browser->initialized())
            m_retryTimer.start();
    });
}
