#include "platform/webengine/BrowserView.h"

#include "platform/webengine/BrowserEngine.h"
#include "platform/webengine/CertificateTrust.h"
#include "platform/webengine/JsExtensionBridge.h"

#include <QContextMenuEvent>
#include <QEventLoop>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

ContextMenuRequest::ContextMenuRequest(QMenu *menu, const QPoint &point,
                                       std::function<void(int, const QPoint &)> onCommand)
    : m_menu(menu), m_point(point), m_onCommand(std::move(onCommand))
{
}

void ContextMenuRequest::addSeparator()
{
    m_menu->addSeparator();
}

void ContextMenuRequest::addItem(int commandId, const QString &caption)
{
    QAction *action = m_menu->addAction(caption);
    QObject::connect(action, &QAction::triggered, m_menu, [onCommand = m_onCommand, commandId, point = m_point] {
        if (onCommand)
            onCommand(commandId, point);
    });
}

namespace
{

// How long a hidden browser view waits before its page is deleted. Qt WebEngine 6.4 unbinds a page's drawing
// surface from its compositor only after the surface's own destructor has run; a frame the compositor thread
// reports at that moment calls into a half-destroyed object and aborts the program ("pure virtual method
// called"). A hidden view's compositor stops drawing; the wait lets it finish a frame it is drawing already.
constexpr int QuietPeriodMs = 150;

// Upper bound of closeBrowsersNow: the quiet period and a few turns of the event loop, with room to spare.
constexpr int CloseNowTimeoutMs = 5000;

// Qt WebEngine wants a page deleted before its view, and before its profile; the profile is the default one,
// which lives until the application object goes.
void deletePageThenView(QWebEngineView *view)
{
    if (!view)
        return;
    view->hide();
    delete view->page();
    delete view;
}

// Pages are served over HTTPS; besides the system's authorities the browser trusts only the extra ones the
// environment names, and only for the error "issuer unknown": a wrong host name or an expired
// certificate is refused whoever signed it.
void answerCertificateError(const QWebEngineCertificateError &error)
{
    QWebEngineCertificateError answer = error;
    if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
        chainEndsInCa(error.certificateChain(), extraTrustedCaCertificates()))
        answer.acceptCertificate();
    else
        answer.rejectCertificate();
}

} // namespace

class BrowserPage : public QWebEnginePage
{
  public:
    BrowserPage(BrowserView *owner, QObject *parent)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), m_owner(owner)
    {
        connect(this, &QWebEnginePage::certificateError, this, &answerCertificateError);
    }

  protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override
    {
        if (!(m_owner && m_owner->takeJavaScriptAlert && m_owner->takeJavaScriptAlert(securityOrigin, msg)))
            QWebEnginePage::javaScriptAlert(securityOrigin, msg);
    }

    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override
    {
        if (questionRefused(securityOrigin, msg))
            return false;
        return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    }

    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override
    {
        if (questionRefused(securityOrigin, msg))
            return false;
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    }

    QWebEnginePage *createWindow(WebWindowType type) override
    {
        return m_owner ? m_owner->createWindow(type) : nullptr;
    }

  private:
    bool questionRefused(const QUrl &securityOrigin, const QString &msg) const
    {
        return m_owner && m_owner->refuseJavaScriptQuestion && m_owner->refuseJavaScriptQuestion(securityOrigin, msg);
    }

    QPointer<BrowserView> m_owner;
};

class BrowserWebView : public QWebEngineView
{
  public:
    BrowserWebView(BrowserView *owner) : QWebEngineView(owner), m_owner(owner) {}

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu *menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QPoint point = lastContextMenuRequest() ? lastContextMenuRequest()->position() : event->pos();
        QPointer<BrowserView> owner = m_owner;
        ContextMenuRequest model(menu, point, [owner](int commandId, const QPoint &at) {
            if (owner && owner->runContextMenuCommand)
                owner->runContextMenuCommand(commandId, at);
        });
        if (m_owner && m_owner->extendContextMenu)
            m_owner->extendContextMenu(model);
        menu->popup(event->globalPos());
    }

  private:
    QPointer<BrowserView> m_owner;
};

BrowserView::BrowserView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

BrowserView::~BrowserView()
{
    // Whatever is left goes now, before the channel the page talks through; the developer tools first, as
    // they inspect the page.
    deletePageThenView(m_devTools);
    deletePageThenView(m_releasing);
    deletePageThenView(m_view);
}

bool BrowserView::createBrowser()
{
    if (m_view)
        return true;
    if (m_closing || !BrowserEngine::runtimeReady())
        return false;
    m_view = new BrowserWebView(this);
    auto *page = new BrowserPage(this, m_view);
    m_view->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &BrowserView::loadFinished);
    layout()->addWidget(m_view);
    // A browser needs a window of another kind, so the window system's window of a form that is already shown
    // is made anew when its browser first shows; the new one would start in the normal state.
    window()->installEventFilter(this);
    applyJsExtension();
    if (!defaultUrl.isEmpty())
        page->load(QUrl(defaultUrl));
    QMetaObject::invokeMethod(
        this, [this] { emit browserCreated(); }, Qt::QueuedConnection);
    return true;
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // The form's window made anew keeps the form's state (maximised, for the main window and the registration
    // pages).
    if (event->type() == QEvent::WinIdChange && watched == window()) {
        QWidget *form = window();
        if (QWindow *handle = form->windowHandle(); handle && handle->windowStates() != form->windowState())
            handle->setWindowStates(form->windowState());
    }
    return QWidget::eventFilter(watched, event);
}

bool BrowserView::initialized() const
{
    return m_view && !m_closing;
}

bool BrowserView::hasBrowser() const
{
    return m_view || m_releasing;
}

QWebEnginePage *BrowserView::webPage() const
{
    return m_view ? m_view->page() : nullptr;
}

void BrowserView::load(const QString &url)
{
    if (QWebEnginePage *page = webPage())
        page->load(QUrl(url));
}

void BrowserView::runJavaScript(const QString &code)
{
    if (QWebEnginePage *page = webPage())
        page->runJavaScript(code);
}

void BrowserView::closeBrowser()
{
    if (m_closing)
        return;
    m_closing = true;
    const bool hadBrowser = hasBrowser();
    QMetaObject::invokeMethod(
        this,
        [this, hadBrowser] {
            emit browserClosing();
            QMetaObject::invokeMethod(
                this, [this, hadBrowser] { finishClose(hadBrowser); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BrowserView::finishClose(bool hadBrowser)
{
    destroyChildWindow();
    if (!hadBrowser)
        return;
    if (m_releasing)
        m_closedPending = true;
    else
        emit browserClosed();
}

bool BrowserView::destroyChildWindow()
{
    if (!m_view)
        return false;
    // Only one browser is made per window before it closes; a second one released meanwhile goes at once.
    deletePageThenView(m_releasing);
    m_releasing = std::exchange(m_view, nullptr);
    m_releasing->page()->disconnect(this);
    m_releasing->hide();
    if (m_devTools)
        m_devTools->hide();
    QTimer::singleShot(QuietPeriodMs, this, [this, view = m_releasing] {
        if (view && view == m_releasing)
            finishRelease();
    });
    return true;
}

void BrowserView::finishRelease()
{
    deletePageThenView(m_devTools);
    deletePageThenView(std::exchange(m_releasing, nullptr));
    if (std::exchange(m_closedPending, false))
        emit browserClosed();
}

void BrowserView::showDevTools(const QPoint &inspectElementAt)
{
    // Qt inspects the element under the last context menu, which is where this is asked from.
    Q_UNUSED(inspectElementAt)
    QWebEnginePage *page = webPage();
    if (!page)
        return;
    if (!m_devTools) {
        m_devTools = new QWebEngineView;
        m_devTools->setAttribute(Qt::WA_DeleteOnClose);
        m_devTools->setWindowTitle(QStringLiteral("DevTools"));
        m_devTools->resize(960, 640);
        page->setDevToolsPage(m_devTools->page());
    }
    page->triggerAction(QWebEnginePage::InspectElement);
    m_devTools->show();
    m_devTools->raise();
}

void BrowserView::setJsExtensionEnabled(bool enabled)
{
    m_jsExtensionEnabled = enabled;
    applyJsExtension();
}

void BrowserView::applyJsExtension()
{
    QWebEnginePage *page = webPage();
    if (!m_jsExtensionEnabled) {
        if (page)
            page->setWebChannel(nullptr);
        return;
    }
    if (!m_channel) {
        m_channel = new QWebChannel(this);
        m_bridge = new JsExtensionBridge(this);
        connect(m_bridge, &JsExtensionBridge::openFormCalled, this, &BrowserView::openFormRequested);
        m_channel->registerObject(QString::fromUtf16(JsExtensionName), m_bridge);
    }
    if (!page)
        return;
    if (!hasJsExtensionScript(*page->profile()->scripts()))
        addJsExtensionScript(page->scripts());
    page->setWebChannel(m_channel);
}

QWebEnginePage *BrowserView::createWindow(QWebEnginePage::WebWindowType type)
{
    if (refuseNewWindow && refuseNewWindow(type))
        return nullptr;
    // Left to Qt WebEngine: the new document gets a plain browser window of its own.
    auto *window = new BrowserView;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size());
    if (!window->createBrowser()) {
        delete window;
        return nullptr;
    }
    window->show();
    return window->webPage();
}

void closeBrowsers(const QList<QWidget *> &roots, QObject *context, std::function<void()> done)
{
    QList<BrowserView *> open;
    for (QWidget *root : roots) {
        if (!root)
            continue;
        if (auto *window = qobject_cast<BrowserView *>(root); window && window->hasBrowser())
            open.append(window);
        for (BrowserView *window : root->findChildren<BrowserView *>())
            if (window->hasBrowser())
                open.append(window);
    }
    if (open.isEmpty()) {
        done();
        return;
    }
    struct Waiting {
        QSet<const QObject *> open;
        QList<QMetaObject::Connection> connections;
        std::function<void()> done;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->done = std::move(done);
    for (BrowserView *window : std::as_const(open))
        waiting->open.insert(window);
    // The connections hold the state; they are dropped when the last browser has gone, or with context.
    const auto gone = [waiting](const QObject *window) {
        if (!waiting->open.remove(window) || !waiting->open.isEmpty())
            return;
        for (const QMetaObject::Connection &connection : std::as_const(waiting->connections))
            QObject::disconnect(connection);
        std::function<void()> finished = std::move(waiting->done);
        finished();
    };
    for (BrowserView *window : std::as_const(open)) {
        const QObject *key = window;
        waiting->connections.append(
            QObject::connect(window, &BrowserView::browserClosed, context, [gone, key] { gone(key); }));
        waiting->connections.append(QObject::connect(window, &QObject::destroyed, context, [gone, key] { gone(key); }));
    }
    for (BrowserView *window : std::as_const(open))
        window->closeBrowser();
}

void closeBrowsersNow(const QList<QWidget *> &roots)
{
    QEventLoop loop;
    bool finished = false;
    closeBrowsers(roots, &loop, [&] {
        finished = true;
        loop.quit();
    });
    if (finished)
        return;
    QTimer::singleShot(CloseNowTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
