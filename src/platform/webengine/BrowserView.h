#pragma once

#include "platform/webengine/BrowserTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QWebChannel;
class QWebEnginePage;
class QWebEngineView;
class BrowserWebView;
class JsExtensionBridge;

// A browser in a window control. The browser is made by createBrowser and shows the control's whole area.
//
// Events come in two kinds. Notifications are Qt signals (onAfterCreated, onLoadEnd, onClose,
// onBeforeClose, openFormRequested), always delivered on the GUI thread. Decisions are handler members
// that answer synchronously while the page waits (OnJsdialog, OnBeforePopup, OnBeforeContextMenu and the
// command of a chosen context-menu item, OnContextMenuCommand); an empty handler leaves the runtime's
// default behaviour.
//
// Qt WebEngine has no close handshake, so closing is played the way window owners expect it:
// closeBrowser() returns at once; later the window emits onClose, in which the owner may call
// destroyChildWindow(); once the browser is gone onBeforeClose follows. When no browser existed, only
// onClose comes and destroyChildWindow() answers false.
//
// A browser goes in the order Qt WebEngine needs: its view is hidden at once, so the page stops drawing;
// a moment later, while the event loop runs, the page is deleted and then its view (the profile outlives
// them all). Deleting the window itself takes a remaining browser down at once, in the same order; owners
// that can wait close their browsers first (closeBrowsers).
class BrowserView : public QWidget
{
    Q_OBJECT
  public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Makes the browser and loads DefaultUrl when set; false while the runtime cannot be used yet (before
    // the QApplication exists) or once the browser was closed. onAfterCreated follows asynchronously.
    bool createBrowser();
    bool initialized() const; // the browser exists and is not closing
    bool hasBrowser() const;  // a browser exists, or is still being taken down

    QString defaultUrl; // loaded when the browser is made
    void loadURL(const QString &url);
    void executeJavaScript(const QString &code, const QString &scriptUrl = QStringLiteral("about:blank"),
                           int startLine = 0);

    void closeBrowser(bool forceClose);
    bool destroyChildWindow();
    // Qt follows moves of the top-level window itself; kept so owners can tell the browser as they would
    // any embedded browser.
    void notifyMoveOrResizeStarted();

    // Opens the developer tools in a window of their own, inspecting the element at inspectElementAt.
    void showDevTools(const QPoint &inspectElementAt);

    // Lets this window's pages reach the program through window.jsextension (openFormRequested).
    // May be set before or after the browser is made.
    void setJsExtensionEnabled(bool enabled);
    bool jsExtensionEnabled() const { return m_jsExtensionEnabled; }

    QWebEnginePage *webPage() const; // the page of the browser, or none before it is made

    std::function<JsDialogAnswer(const JsDialogRequest &)> onJsdialog;
    std::function<bool(const PopupRequest &)> onBeforePopup; // answer true to cancel the popup
    std::function<void(ContextMenuRequest &)> onBeforeContextMenu;
    std::function<void(int commandId, const QPoint &point)> onContextMenuCommand;

  signals:
    void onAfterCreated();
    void onLoadEnd(bool success);
    void onClose();
    void onBeforeClose();
    void openFormRequested(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                           const QString &callbackName, const QString &callbackParams);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    friend class BrowserPage;
    friend class BrowserWebView;
    JsDialogAnswer dispatchJsDialog(JsDialogRequest &request);
    QWebEnginePage *dispatchPopup(WindowOpenDisposition disposition);
    void applyJsExtension();
    void finishClose(bool hadBrowser);
    void finishRelease();

    QPointer<BrowserWebView> m_view;
    QPointer<BrowserWebView> m_releasing; // hidden, its page and itself deleted once the quiet period is over
    QPointer<QWebEngineView> m_devTools;
    bool m_beforeClosePending = false; // onBeforeClose waits for the release
    QWebChannel *m_channel = nullptr;
    JsExtensionBridge *m_bridge = nullptr;
    bool m_jsExtensionEnabled = false;
    bool m_closing = false;
};

// Closes the browser of every BrowserView among roots and their children and calls done once all of
// them are gone, pages before views; a browser that is closing already is waited for. Runs done at once when
// there is no browser, and never once context has gone.
void closeBrowsers(const QList<QWidget *> &roots, QObject *context, std::function<void()> done);
// The same for a caller whose event loop has ended (or never ran): runs a loop of its own, without user
// input, until the browsers are gone.
void closeBrowsersNow(const QList<QWidget *> &roots);
