#include "tools/platform-sim/OrderChannel.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

struct TOrderChannelSim::TImpl {
    QWebSocketServer Server{QStringLiteral("platform-sim order channel"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket *> Clients;
    QList<QString> Received;
    int Connections = 0;
};

TOrderChannelSim::TOrderChannelSim() : FImpl(std::make_unique<TImpl>())
{
    QObject::connect(&FImpl->Server, &QWebSocketServer::newConnection, &FImpl->Server, [impl = FImpl.get()] {
        while (QWebSocket *client = impl->Server.nextPendingConnection()) {
            ++impl->Connections;
            impl->Clients.append(client);
            QObject::connect(client, &QWebSocket::textMessageReceived, client,
                             [impl](const QString &text) { impl->Received.append(text); });
            QObject::connect(client, &QWebSocket::disconnected, client, [impl, client] {
                impl->Clients.removeAll(client);
                client->deleteLater();
            });
        }
    });
}

TOrderChannelSim::~TOrderChannelSim()
{
    FImpl->Server.close();
    qDeleteAll(std::exchange(FImpl->Clients, {}));
}

bool TOrderChannelSim::Start(quint16 port)
{
    return FImpl->Server.listen(QHostAddress::LocalHost, port);
}

void TOrderChannelSim::Stop()
{
    FImpl->Server.close();
    for (QWebSocket *client : std::exchange(FImpl->Clients, {}))
        client->abort();
}

quint16 TOrderChannelSim::Port() const
{
    return FImpl->Server.serverPort();
}

QList<QString> TOrderChannelSim::Received() const
{
    return FImpl->Received;
}

void TOrderChannelSim::ClearReceived()
{
    FImpl->Received.clear();
}

int TOrderChannelSim::ClientCount() const
{
    return int(FImpl->Clients.size());
}

int TOrderChannelSim::ConnectionCount() const
{
    return FImpl->Connections;
}

void TOrderChannelSim::Push(const QString &frame)
{
    for (QWebSocket *client : std::as_const(FImpl->Clients))
        client->sendTextMessage(frame);
}

void TOrderChannelSim::DropClients()
{
    for (QWebSocket *client : std::as_const(FImpl->Clients))
        client->close();
}
