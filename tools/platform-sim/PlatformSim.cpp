/*
 * Runs an HTTPS SimServer, and optionally a plain HTTP one, on a dedicated thread, routing every
 * request through one dispatch function that records it and picks a handler. Calls cross threads
 * through blocking queued invocations, so the calling thread waits while the server on the
 * simulator thread listens, reports its port or is deleted. Reply scripting and the request record
 * sit behind one mutex shared by the test thread and the simulator thread. Update files use the
 * separate lock in SimFiles. Start must succeed before startOnlineErp, which reuses the thread
 * start already runs.
 */
#include "tools/platform-sim/PlatformSim.h"

#include "tools/platform-sim/SimDefaults.h"
#include "tools/platform-sim/SimServer.h"

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <mutex>

QByteArray SimRequest::header(const QByteArray &name) const
{
    // Scans in the order received, so a repeated header yields its first value; "content-type"
    // matches "Content-Type".
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

struct PlatformSim::Impl {
    QThread thread;
    SimServer *server = nullptr;    // lives on Thread
    SimServer *onlineErp = nullptr; // lives on Thread
    quint16 port = 0;
    quint16 onlineErpPort = 0;

    // Shared with the default update-file handler, which keeps its own copy of the pointer.
    std::shared_ptr<SimFiles> files = std::make_shared<SimFiles>();
    mutable std::mutex lock; // guards everything below
    QHash<QString, SimHandler> scripted;
    SimDefaults defaults = defaultReplies(files);
    QList<SimRequest> received;

    // Runs on the simulator's thread. The handler is called outside the lock, so it may use the simulator.
    SimReply dispatch(const SimRequest &request)
    {
        SimHandler handler;
        {
            std::lock_guard guard(lock);
            // Every request is recorded, including those that end in the 404 below.
            received.append(request);
            // Lookup order: scripted reply, then exact default, then the first prefix in list
            // order that the path starts with. A scripted reply therefore overrides even an exact
            // default for the same path.
            handler = scripted.value(request.path);
            if (!handler)
                handler = defaults.exact.value(request.path);
            for (qsizetype i = 0; !handler && i < defaults.prefixes.size(); ++i)
                if (request.path.startsWith(defaults.prefixes[i].first))
                    handler = defaults.prefixes[i].second;
        }
        if (!handler)
            return htmlReply(QStringLiteral("<html><body>404 Not Found</body></html>"), 404);
        // Called after the guard is released, so a handler may call setReply or requests without
        // blocking on the same mutex.
        return handler(request);
    }
};

PlatformSim::PlatformSim() : m_impl(std::make_unique<Impl>()) {}

PlatformSim::~PlatformSim()
{
    // Each server is deleted on the simulator thread it lives on. The blocking call needs that
    // thread's event loop, which is why the thread is stopped only afterwards.
    for (SimServer *server : {m_impl->onlineErp, m_impl->server})
        if (server)
            QMetaObject::invokeMethod(
                server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    m_impl->thread.quit();
    m_impl->thread.wait();
}

bool PlatformSim::start(quint16 port, bool useWrongCertificate)
{
    // A second start while running fails; a failed start leaves server null, so start can be tried
    // again.
    if (m_impl->server)
        return false;
    const QString stem = certDir() + (useWrongCertificate ? QStringLiteral("/wrong") : QStringLiteral("/server"));
    QFile certFile(stem + QStringLiteral(".pem"));
    QFile keyFile(stem + QStringLiteral(".key"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    // Clients are not asked for certificates.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    Impl *impl = m_impl.get();
    auto *server = new SimServer(tls, [impl](const SimRequest &request) { return impl->dispatch(request); });
    server->moveToThread(&m_impl->thread);
    m_impl->thread.setObjectName(QStringLiteral("platform-sim"));
    // The thread has to run before the blocking invocation below, since a BlockingQueuedConnection
    // waits for the target thread's event loop to execute the call.
    m_impl->thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        server, [server, port, &listening] { listening = server->listen(port); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        // The server is deleted on its own thread and the thread stopped, so a later start begins
        // from scratch.
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        m_impl->thread.quit();
        m_impl->thread.wait();
        return false;
    }
    m_impl->server = server;
    QMetaObject::invokeMethod(
        server, [server, impl] { impl->port = server->port(); }, Qt::BlockingQueuedConnection);
    return true;
}

quint16 PlatformSim::port() const
{
    return m_impl->port;
}

QString PlatformSim::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:") + QString::number(m_impl->port);
}

bool PlatformSim::startOnlineErp(quint16 port)
{
    if (!m_impl->server || m_impl->onlineErp)
        return false;
    Impl *impl = m_impl.get();
    // Built without a TLS configuration, so this listener speaks plain HTTP; its requests go
    // through the same dispatch, reply table and record as the HTTPS server's.
    auto *server = new SimServer([impl](const SimRequest &request) { return impl->dispatch(request); });
    // Joins the thread that start launched, which the check above ensures is running.
    server->moveToThread(&m_impl->thread);
    bool listening = false;
    QMetaObject::invokeMethod(
        server,
        [server, port, impl, &listening] {
            listening = server->listen(port);
            impl->onlineErpPort = server->port();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        return false;
    }
    m_impl->onlineErp = server;
    return true;
}

QString PlatformSim::onlineErpBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_impl->onlineErpPort);
}

void PlatformSim::setReply(const QString &path, const SimReply &reply)
{
    // The handler holds its own copy of the reply, so later changes to the caller's object have no
    // effect.
    setHandler(path, [reply](const SimRequest &) { return reply; });
}

void PlatformSim::setHandler(const QString &path, SimHandler handler)
{
    std::lock_guard guard(m_impl->lock);
    m_impl->scripted.insert(path, std::move(handler));
}

void PlatformSim::resetReplies()
{
    std::lock_guard guard(m_impl->lock);
    // Only scripted replies are dropped; the defaults and the request record stay.
    m_impl->scripted.clear();
}

void PlatformSim::setReceivePace(qint64 bytesPerSecond, qint64 stopAfter)
{
    // Does nothing before start, and only the HTTPS server receives the setting, not the ERP
    // listener.
    if (SimServer *server = m_impl->server)
        QMetaObject::invokeMethod(
            server, [server, bytesPerSecond, stopAfter] { server->setReceivePace(bytesPerSecond, stopAfter); },
            Qt::BlockingQueuedConnection);
}

QList<SimRequest> PlatformSim::requests(const QString &path) const
{
    std::lock_guard guard(m_impl->lock);
    // An empty path means all requests rather than those whose path is empty.
    if (path.isEmpty())
        return m_impl->received;
    QList<SimRequest> matching;
    for (const SimRequest &request : m_impl->received)
        if (request.path == path)
            matching.append(request);
    return matching;
}

void PlatformSim::clearRequests()
{
    std::lock_guard guard(m_impl->lock);
    m_impl->received.clear();
}

void PlatformSim::setUpdateFile(const QString &name, const QByteArray &content)
{
    // Takes the file store's own lock, which the update-file handler takes after dispatch has
    // released the reply lock.
    std::lock_guard guard(m_impl->files->lock);
    m_impl->files->named.insert(name, content);
}

void PlatformSim::setUpdateFolder(const QString &folder)
{
    std::lock_guard guard(m_impl->files->lock);
    m_impl->files->folder = folder;
}

QString PlatformSim::caFile()
{
    return certDir() + QStringLiteral("/ca.pem");
}

QString PlatformSim::certDir()
{
    // The folder is fixed at build time by the VANTREL_TEST_CERT_DIR definition.
    return QStringLiteral(VANTREL_TEST_CERT_DIR);
}
