#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>

class QMenu;
class QWebChannel;
class QWebEngineView;
class BrowserWebView;
class JsExtensionBridge;

// The context menu about to be shown: handlers append items; choosing one reports its command id.
class ContextMenuRequest
{
  public:
    ContextMenuRequest(QMenu *menu, const QPoint &point, std::function<void(int, const QPoint &)> onCommand);
    void addSeparator();
    void addItem(int commandId, const QString &caption);
    QPoint position() const { return m_point; } // where the menu was asked for, in the browser's coordinates
    QMenu *menu() const { return m_menu; }

  private:
    QMenu *m_menu;
    QPoint m_point;
    std::function<void(int, const QPoint &)> m_onCommand;
};

// A browser in a window control. The browser is made by createBrowser and shows the control's whole area.
//
// Events come in two kinds. Notifications are Qt signals (browserCreated, loadFinished, browserClosing,
// browserClosed, openFormRequested), always delivered on the GUI thread. Decisions are handler members
// that answer synchronously while the page waits (the page's JavaScript dialogs and new windows, the context
// menu and the command of a chosen item); an empty handler leaves Qt WebEngine's default behaviour.
//
// Closing goes in steps the owner can follow: closeBrowser() returns at once; later the window emits
// browserClosing, in which the owner may call destroyChildWindow(); once the browser is gone browserClosed
// follows. When no browser existed, only browserClosing comes and destroyChildWindow() answers false.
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
    // the QApplication exists) or once the browser was closed. browserCreated follows asynchronously.
    bool createBrowser();
    bool initialized() const; // the browser exists and is not closing
    bool hasBrowser() const;  // a browser exists, or is still being taken down

    QString defaultUrl; // loaded when the browser is made
    void load(const QString &url);
    // Runs code in the page's main frame (QWebEnginePage::runJavaScript); nothing before the browser is made.
    void runJavaScript(const QString &code);

    // The page's unload handlers are not asked: every caller closes for good.
    void closeBrowser();
    bool destroyChildWindow();

    // Opens the developer tools in a window of their own, inspecting the element at inspectElementAt.
    void showDevTools(const QPoint &inspectElementAt);

    // Lets this window's pages reach the program through window.jsextension (openFormRequested).
    // May be set before or after the browser is made.
    void setJsExtensionEnabled(bool enabled);
    bool jsExtensionEnabled() const { return m_jsExtensionEnabled; }

    QWebEnginePage *webPage() const; // the page of the browser, or none before it is made

    // Asked before the page's alert (QWebEnginePage::javaScriptAlert) is shown: true takes it over, and the
    // browser shows nothing.
    std::function<bool(const QUrl &securityOrigin, const QString &msg)> takeJavaScriptAlert;
    // Asked before the page's confirm or prompt (javaScriptConfirm, javaScriptPrompt) is shown: true answers it
    // with no (a prompt is cancelled) without showing anything.
    std::function<bool(const QUrl &securityOrigin, const QString &msg)> refuseJavaScriptQuestion;
    // Asked when the page wants a new window or tab (QWebEnginePage::createWindow): true opens nothing.
    std::function<bool(QWebEnginePage::WebWindowType type)> refuseNewWindow;
    std::function<void(ContextMenuRequest &)> extendContextMenu;
    std::function<void(int commandId, const QPoint &point)> runContextMenuCommand;

  signals:
    void browserCreated();
    void loadFinished(bool success);
    void browserClosing();
    void browserClosed();
    void openFormRequested(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                           const QString &callbackName, const QString &callbackParams);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    friend class BrowserPage;
    friend class BrowserWebView;
    QWebEnginePage *createWindow(QWebEnginePage::WebWindowType type);
    void applyJsExtension();
    void finishClose(bool hadBrowser);
    void finishRelease();

    QPointer<BrowserWebView> m_view;
    QPointer<BrowserWebView> m_releasing; // hidden, its page and itself deleted once the quiet period is over
    QPointer<QWebEngineView> m_devTools;
    bool m_closedPending = false; // browserClosed waits for the release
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
