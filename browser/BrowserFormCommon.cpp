/*
 * Shared browser setup for these forms. One part adds a DevTools item to the context menu and
 * cancels new tabs, popups and windows. The other is BrowserStarter, which creates the browser
 * when asked and, on failure, keeps retrying on a 300 ms timer.
 */
#include "browser/BrowserFormCommon.h"

#include "platform/webengine/BrowserView.h"
#include "platform/base/Abort.h"

bool IsCancelledPopup(WindowOpenDisposition disposition)
{
    // Every disposition from WOD_NEW_FOREGROUND_TAB through WOD_NEW_WINDOW counts as a new tab or
    // window, so this range check relies on those values being contiguous.
    return disposition >= WOD_NEW_FOREGROUND_TAB && disposition <= WOD_NEW_WINDOW;
}

void InstallBrowserFormRules(BrowserView *browser)
{
    browser->OnBeforeContextMenu = [](ContextMenuRequest &menu) {
        menu.AddSeparator();
        menu.AddItem(DevToolsCommandId, QStringLiteral("Show DevTools"));
    };
    browser->OnContextMenuCommand = [browser](int commandId, const QPoint &point) {
        if (commandId == DevToolsCommandId)
            browser->ShowDevTools(point);
    };
    browser->OnBeforePopup = [](const PopupRequest &request) {
        return IsCancelledPopup(request.TargetDisposition);
    };
}

BrowserStarter::BrowserStarter(QObject *owner) : QObject(owner)
{
    m_retryTimer.setInterval(300);
    connect(&m_retryTimer, &QTimer::timeout, this, &BrowserStarter::retry);
}

void BrowserStarter::start(BrowserView *browser)
{
    m_browser = browser;
    RunHandler([&] {
        if (!browser->CreateBrowser())
            m_retryTimer.start();
    });
}

void BrowserStarter::retry()
{
    RunHandler([&] {
        m_retryTimer.stop();
        // The timer is stopped first, so a successful creation or an already initialized browser
        // ends the retries. Only a fresh failure arms it for another 300 ms tick.
        if (m_browser && !m_browser->CreateBrowser() && !m_browser->Initialized())
            m_retryTimer.start();
    });
}
