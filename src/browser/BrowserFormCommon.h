#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

class BrowserView;

// Command id of the context-menu item "Show DevTools".
constexpr int DevToolsCommandId = 26504;

// What the home page and the popup window share: the context menu ends with "Show DevTools", which opens
// the developer tools at the clicked point, and new tabs, popups and windows are cancelled; pages ask for
// windows through jsextension.openform instead.
void installBrowserFormRules(BrowserView *browser);
bool isCancelledNewWindow(QWebEnginePage::WebWindowType type);

// Makes a browser form's browser when the form is shown, and while the runtime cannot make it yet tries again
// every 300 ms. A failure shows the default error message.
class BrowserStarter : public QObject
{
  public:
    explicit BrowserStarter(QObject *owner);

    // Makes browser (of a form the program has just shown), or starts trying again.
    void start(BrowserView *browser);

  private:
    void retry();

    QPointer<BrowserView> m_browser;
    QTimer m_retryTimer;
};
