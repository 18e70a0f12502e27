#pragma once

#include "platform/cef/CefTypes.h"

class QTimer;
class TChromiumWindow;

// Command id of the context-menu item "Show DevTools".
constexpr int DevToolsCommandId = 26504;

// What the home page and the popup window share: the context menu ends with "Show DevTools", which opens
// the developer tools at the clicked point, and new tabs, popups and windows (dispositions 3 to 6) are
// cancelled; pages ask for windows through jsextension.openform instead.
void InstallBrowserFormRules(TChromiumWindow *browser);
bool IsCancelledPopup(TCefWindowOpenDisposition disposition);

// Creates the browser, or starts timer to try again while the runtime is not ready.
void CreateBrowserOrRetry(TChromiumWindow *browser, QTimer *timer);
// One tick of that timer: stops it and tries again; starts it again when the browser still cannot be made.
void RetryBrowserCreation(TChromiumWindow *browser, QTimer *timer);
