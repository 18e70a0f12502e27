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

// A browser in a window control. The browser is made by CreateBrowser and shows the control's whole area.
//
// Events come in two kinds. Notifications are Qt signals (OnAfterCreated, OnLoadEnd, OnClose,
// OnBeforeClose, OpenFormRequested), always delivered on the GUI thread. Decisions are handler members
// that answer synchronously while the page waits (OnJsdialog, OnBeforePopup, OnBeforeContextMenu and the
// command of a chosen context-menu item, OnContextMenuCommand); an empty handler leaves the runtime's
// default behaviour.
//
// Qt WebEngine has no close handshake, so closing is played the way window owners expect it:
// CloseBrowser() returns at once; later the window emits OnClose, in which the owner may call
// DestroyChildWindow(); once the browser is gone OnBeforeClose follows. When no browser existed, only
// OnClose comes and DestroyChildWindow() answers false.
//
// A browser goes in the order Qt WebEngine needs: its view is hidden at once, so the page stops drawing;
// a moment later, while the event loop runs, the page is deleted and then its view (the profile outlives
// them all). Deleting the window itself takes a remaining browser down at once, in the same order; owners
// that can wait close their browsers first (CloseBrowsers).
class BrowserView : public QWidget
{
    Q_OBJECT
  public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Makes the browser and loads DefaultUrl when set; false while the runtime cannot be used yet (before
    // the QApplication exists) or once the browser was closed. OnAfterCreated follows asynchronously.
    bool CreateBrowser();
    bool Initialized() const; // the browser exists and is not closing
    bool HasBrowser() const;  // a browser exists, or is still being taken down

    QString DefaultUrl; // loaded when the browser is made
    void LoadURL(const QString &url);
    void ExecuteJavaScript(const QString &code, const QString &scriptUrl = QStringLiteral("about:blank"),
                           int startLine = 0);

    void CloseBrowser(bool forceClose);
    bool DestroyChildWindow();
    // Qt follows moves of the top-level window itself; kept so owners can tell the browser as they would
    // any embedded browser.
    void NotifyMoveOrResizeStarted();

    // Opens the developer tools in a window of their own, inspecting the element at inspectElementAt.
    void ShowDevTools(const QPoint &inspectElementAt);

    // Lets this window's pages reach the program through window.jsextension (OpenFormRequested).
    // May be set before or after the browser is made.
    void SetJsExtensionEnabled(bool enabled);
    bool JsExtensionEnabled() const { return m_jsExtensionEnabled; }

    QWebEnginePage *Page() const; // the page of the browser, or none before it is made

    std::function<JsDialogAnswer(const JsDialogRequest &)> OnJsdialog;
    std::function<bool(const PopupRequest &)> OnBeforePopup; // answer true to cancel the popup
    std::function<void(ContextMenuRequest &)> OnBeforeContextMenu;
    std::function<void(int commandId, const QPoint &point)> OnContextMenuCommand;

  signals:
    void OnAfterCreated();
    void OnLoadEnd(bool success);
    void OnClose();
    void OnBeforeClose();
    void OpenFormRequested(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                           const QString &callbackName, const QString &callbackParams);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    friend class BrowserPage;
    friend class BrowserWebView;
    JsDialogAnswer DispatchJsDialog(JsDialogRequest &request);
    QWebEnginePage *DispatchPopup(WindowOpenDisposition disposition);
    void ApplyJsExtension();
    void FinishClose(bool hadBrowser);
    void FinishRelease();

    QPointer<BrowserWebView> m_view;
    QPointer<BrowserWebView> m_releasing; // hidden, its page and itself deleted once the quiet period is over
    QPointer<QWebEngineView> m_devTools;
    bool m_beforeClosePending = false; // OnBeforeClose waits for the release
    QWebChannel *m_channel = nullptr;
    JsExtensionBridge *m_bridge = nullptr;
    bool m_jsExtensionEnabled = false;
    bool m_closing = false;
};

// Closes the browser of every BrowserView among roots and their children and calls done once all of
// them are gone, pages before views; a browser that is closing already is waited for. Runs done at once when
// there is no browser, and never once context has gone.
void CloseBrowsers(const QList<QWidget *> &roots, QObject *context, std::function<void()> done);
// The same for a caller whose event loop has ended (or never ran): runs a loop of its own, without user
// input, until the browsers are gone.
void CloseBrowsersNow(const QList<QWidget *> &roots);
