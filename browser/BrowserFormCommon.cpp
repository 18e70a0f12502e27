#include "browser/BrowserFormCommon.h"

#include "platform/cef/ChromiumWindow.h"

#include <QTimer>

bool IsCancelledPopup(TCefWindowOpenDisposition disposition)
{
    return disposition >= WOD_NEW_FOREGROUND_TAB && disposition <= WOD_NEW_WINDOW;
}

void InstallBrowserFormRules(TChromiumWindow *browser)
{
    browser->OnBeforeContextMenu = [](TCefContextMenu &menu) {
        menu.AddSeparator();
        menu.AddItem(DevToolsCommandId, QStringLiteral("Show DevTools"));
    };
    browser->OnContextMenuCommand = [browser](int commandId, const QPoint &point) {
        if (commandId == DevToolsCommandId)
            browser->ShowDevTools(point);
    };
    browser->OnBeforePopup = [](const TCefPopupRequest &request) {
        return IsCancelledPopup(request.TargetDisposition);
    };
}

void CreateBrowserOrRetry(TChromiumWindow *browser, QTimer *timer)
{
    if (!browser->CreateBrowser())
        timer->start();
}

void RetryBrowserCreation(TChromiumWindow *browser, QTimer *timer)
{
    timer->stop();
    if (!browser->CreateBrowser() && !browser->Initialized())
        timer->start();
}
