#include "tools/platform-sim/PlatformSim.h"

#include "tools/platform-sim/SimDefaults.h"
#include "tools/platform-sim/SimServer.h"

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <mutex>

QByteArray SimRequest::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

struct PlatformSim::Impl {
    QThread Thread;
    SimServer *Server = nullptr;    // lives on Thread
    SimServer *OnlineErp = nullptr; // lives on Thread
    quint16 Port = 0;
    quint16 OnlineErpPort = 0;

    std::shared_ptr<SimFiles> Files = std::make_shared<SimFiles>();
    mutable std::mutex Lock; // guards everything below
    QHash<QString, SimHandler> Scripted;
    SimDefaults Defaults = DefaultReplies(Files);
    QList<SimRequest> Received;

    // Runs on the simulator's thread. The handler is called outside the lock, so it may use the simulator.
    SimReply Dispatch(const SimRequest &request)
    {
        SimHandler handler;
        {
            std::lock_guard guard(Lock);
            Received.append(request);
            handler = Scripted.value(request.Path);
            if (!handler)
                handler = Defaults.Exact.value(request.Path);
            for (qsizetype i = 0; !handler && i < Defaults.Prefixes.size(); ++i)
                if (request.Path.startsWith(Defaults.Prefixes[i].first))
                    handler = Defaults.Prefixes[i].second;
        }
        if (!handler)
            return HtmlReply(QStringLiteral("<html><body>404 Not Found</body></html>"), 404);
        return handler(request);
    }
};

PlatformSim::PlatformSim() : m_impl(std::make_unique<Impl>()) {}

PlatformSim::~PlatformSim()
{
    for (SimServer *server : {m_impl->OnlineErp, m_impl->Server})
        if (server)
            QMetaObject::invokeMethod(
                server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    m_impl->Thread.quit();
    m_impl->Thread.wait();
}

bool PlatformSim::Start(quint16 port, bool useWrongCertificate)
{
    if (m_impl->Server)
        return false;
    const QString stem = CertDir() + (useWrongCertificate ? QStringLiteral("/wrong") : QStringLiteral("/server"));
    QFile certFile(stem + QStringLiteral(".pem"));
    QFile keyFile(stem + QStringLiteral(".key"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    Impl *impl = m_impl.get();
    auto *server = new SimServer(tls, [impl](const SimRequest &request) { return impl->Dispatch(request); });
    server->moveToThread(&m_impl->Thread);
    m_impl->Thread.setObjectName(QStringLiteral("platform-sim"));
    m_impl->Thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        server, [server, port, &listening] { listening = server->Listen(port); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        m_impl->Thread.quit();
        m_impl->Thread.wait();
        return false;
    }
    m_impl->Server = server;
    QMetaObject::invokeMethod(
        server, [server, impl] { impl->Port = server->Port(); }, Qt::BlockingQueuedConnection);
    return true;
}

quint16 PlatformSim::Port() const
{
    return m_impl->Port;
}

QString PlatformSim::BaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:") + QString::number(m_impl->Port);
}

bool PlatformSim::StartOnlineErp(quint16 port)
{
    if (!m_impl->Server || m_impl->OnlineErp)
        return false;
    Impl *impl = m_impl.get();
    auto *server = new SimServer([impl](const SimRequest &request) { return impl->Dispatch(request); });
    server->moveToThread(&m_impl->Thread);
    bool listening = false;
    QMetaObject::invokeMethod(
        server,
        [server, port, impl, &listening] {
            listening = server->Listen(port);
            impl->OnlineErpPort = server->Port();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        return false;
    }
    m_impl->OnlineErp = server;
    return true;
}

QString PlatformSim::OnlineErpBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_impl->OnlineErpPort);
}

void PlatformSim::SetReply(const QString &path, const SimReply &reply)
{
    SetHandler(path, [reply](const SimRequest &) { return reply; });
}

void PlatformSim::SetHandler(const QString &path, SimHandler handler)
{
    std::lock_guard guard(m_impl->Lock);
    m_impl->Scripted.insert(path, std::move(handler));
}

void PlatformSim::ResetReplies()
{
    std::lock_guard guard(m_impl->Lock);
    m_impl->Scripted.clear();
}

void PlatformSim::SetReceivePace(qint64 bytesPerSecond, qint64 stopAfter)
{
    if (SimServer *server = m_impl->Server)
        QMetaObject::invokeMethod(
            server, [server, bytesPerSecond, stopAfter] { server->SetReceivePace(bytesPerSecond, stopAfter); },
            Qt::BlockingQueuedConnection);
}

QList<SimRequest> PlatformSim::Requests(const QString &path) const
{
    std::lock_guard guard(m_impl->Lock);
    if (path.isEmpty())
        return m_impl->Received;
    QList<SimRequest> matching;
    for (const SimRequest &request : m_impl->Received)
        if (request.Path == path)
            matching.append(request);
    return matching;
}

void PlatformSim::ClearRequests()
{
    std::lock_guard guard(m_impl->Lock);
    m_impl->Received.clear();
}

void PlatformSim::SetUpdateFile(const QString &name, const QByteArray &content)
{
    std::lock_guard guard(m_impl->Files->Lock);
    m_impl->Files->Named.insert(name, content);
}

void PlatformSim::SetUpdateFolder(const QString &folder)
{
    std::lock_guard guard(m_impl->Files->Lock);
    m_impl->Files->Folder = folder;
}

QString PlatformSim::CaFile()
{
    return CertDir() + QStringLiteral("/ca.pem");
}

QString PlatformSim::CertDir()
{
    return QStringLiteral(VANTREL_TEST_CERT_DIR);
}
