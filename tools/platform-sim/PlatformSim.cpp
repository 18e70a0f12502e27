#include "tools/platform-sim/PlatformSim.h"

#include "tools/platform-sim/SimDefaults.h"
#include "tools/platform-sim/SimServer.h"

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <mutex>

QByteArray TSimRequest::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

struct TPlatformSim::TImpl {
    QThread Thread;
    TSimServer *Server = nullptr; // lives on Thread
    TSimServer *OnlineErp = nullptr; // lives on Thread
    quint16 Port = 0;
    quint16 OnlineErpPort = 0;

    std::shared_ptr<TSimFiles> Files = std::make_shared<TSimFiles>();
    mutable std::mutex Lock; // guards everything below
    QHash<QString, TSimHandler> Scripted;
    TSimDefaults Defaults = DefaultReplies(Files);
    QList<TSimRequest> Received;

    // Runs on the simulator's thread. The handler is called outside the lock, so it may use the simulator.
    TSimReply Dispatch(const TSimRequest &request)
    {
        TSimHandler handler;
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

TPlatformSim::TPlatformSim() : FImpl(std::make_unique<TImpl>()) {}

TPlatformSim::~TPlatformSim()
{
    for (TSimServer *server : {FImpl->OnlineErp, FImpl->Server})
        if (server)
            QMetaObject::invokeMethod(
                server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    FImpl->Thread.quit();
    FImpl->Thread.wait();
}

bool TPlatformSim::Start(quint16 port, bool useWrongCertificate)
{
    if (FImpl->Server)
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

    TImpl *impl = FImpl.get();
    auto *server = new TSimServer(tls, [impl](const TSimRequest &request) { return impl->Dispatch(request); });
    server->moveToThread(&FImpl->Thread);
    FImpl->Thread.setObjectName(QStringLiteral("platform-sim"));
    FImpl->Thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        server, [server, port, &listening] { listening = server->Listen(port); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        FImpl->Thread.quit();
        FImpl->Thread.wait();
        return false;
    }
    FImpl->Server = server;
    QMetaObject::invokeMethod(
        server, [server, impl] { impl->Port = server->Port(); }, Qt::BlockingQueuedConnection);
    return true;
}

quint16 TPlatformSim::Port() const
{
    return FImpl->Port;
}

QString TPlatformSim::BaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:") + QString::number(FImpl->Port);
}

bool TPlatformSim::StartOnlineErp(quint16 port)
{
    if (!FImpl->Server || FImpl->OnlineErp)
        return false;
    TImpl *impl = FImpl.get();
    auto *server = new TSimServer([impl](const TSimRequest &request) { return impl->Dispatch(request); });
    server->moveToThread(&FImpl->Thread);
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
    FImpl->OnlineErp = server;
    return true;
}

QString TPlatformSim::OnlineErpBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(FImpl->OnlineErpPort);
}

void TPlatformSim::SetReply(const QString &path, const TSimReply &reply)
{
    SetHandler(path, [reply](const TSimRequest &) { return reply; });
}

void TPlatformSim::SetHandler(const QString &path, TSimHandler handler)
{
    std::lock_guard guard(FImpl->Lock);
    FImpl->Scripted.insert(path, std::move(handler));
}

void TPlatformSim::ResetReplies()
{
    std::lock_guard guard(FImpl->Lock);
    FImpl->Scripted.clear();
}

void TPlatformSim::SetReceivePace(qint64 bytesPerSecond, qint64 stopAfter)
{
    if (TSimServer *server = FImpl->Server)
        QMetaObject::invokeMethod(
            server, [server, bytesPerSecond, stopAfter] { server->SetReceivePace(bytesPerSecond, stopAfter); },
            Qt::BlockingQueuedConnection);
}

QList<TSimRequest> TPlatformSim::Requests(const QString &path) const
{
    std::lock_guard guard(FImpl->Lock);
    if (path.isEmpty())
        return FImpl->Received;
    QList<TSimRequest> matching;
    for (const TSimRequest &request : FImpl->Received)
        if (request.Path == path)
            matching.append(request);
    return matching;
}

void TPlatformSim::ClearRequests()
{
    std::lock_guard guard(FImpl->Lock);
    FImpl->Received.clear();
}

void TPlatformSim::SetUpdateFile(const QString &name, const QByteArray &content)
{
    std::lock_guard guard(FImpl->Files->Lock);
    FImpl->Files->Named.insert(name, content);
}

void TPlatformSim::SetUpdateFolder(const QString &folder)
{
    std::lock_guard guard(FImpl->Files->Lock);
    FImpl->Files->Folder = folder;
}

QString TPlatformSim::CaFile()
{
    return CertDir() + QStringLiteral("/ca.pem");
}

QString TPlatformSim::CertDir()
{
    return QStringLiteral(VANTREL_TEST_CERT_DIR);
}
