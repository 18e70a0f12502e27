#pragma once

#include "platform/cef/BrowserTypes.h"

class QTimer;
class BrowserView;

// Command id of the context-menu item "Show DevTools".
constexpr int DevToolsCommandId = 26504;

// What the home page and the popup window share: the context menu ends with "Show DevTools", which opens
// the developer tools at the clicked point, and new tabs, popups and windows (dispositions 3 to 6) are
// cancelled; pages ask for windows through jsextension.openform instead.
void InstallBrowserFormRules(BrowserView *browser);
bool IsCancelledPopup(WindowOpenDisposition disposition);

// Creates the browser, or starts timer to try again while the runtime is not ready.
void CreateBrowserOrRetry(BrowserView *browser, QTimer *timer);
// One tick of that timer: stops it and tries again; starts it again when the browser still cannot be made.
void RetryBrowserCreation(BrowserView *browser, QTimer *timer);
