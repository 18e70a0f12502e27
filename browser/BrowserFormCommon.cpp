#include "browser/BrowserFormCommon.h"

#include "platform/cef/BrowserView.h"

#include <QTimer>

bool IsCancelledPopup(WindowOpenDisposition disposition)
{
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

void CreateBrowserOrRetry(BrowserView *browser, QTimer *timer)
{
    if (!browser->CreateBrowser())
        timer->start();
}

void RetryBrowserCreation(BrowserView *browser, QTimer *timer)
{
    timer->stop();
    if (!browser->CreateBrowser() && !browser->Initialized())
        timer->start();
}
