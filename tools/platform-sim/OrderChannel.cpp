#include "tools/platform-sim/OrderChannel.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

// The channel accepts the TCP connections itself and hands them to the WebSocket server, so it can keep
// hold of each connection's socket and silence it.
struct TOrderChannelSim::TImpl {
    QTcpServer Listener;
    QWebSocketServer Server{QStringLiteral("platform-sim order channel"), QWebSocketServer::NonSecureMode};
    QList<QPointer<QTcpSocket>> Sockets; // every accepted connection's socket
    QList<QWebSocket *> Clients;
    QList<QString> Received;
    int Connections = 0;
};

TOrderChannelSim::TOrderChannelSim() : FImpl(std::make_unique<TImpl>())
{
    QObject::connect(&FImpl->Listener, &QTcpServer::newConnection, &FImpl->Listener, [impl = FImpl.get()] {
        while (QTcpSocket *socket = impl->Listener.nextPendingConnection()) {
            impl->Sockets.append(socket);
            impl->Server.handleConnection(socket);
        }
    });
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
    FImpl->Listener.close();
    qDeleteAll(std::exchange(FImpl->Clients, {}));
    for (const QPointer<QTcpSocket> &socket : std::exchange(FImpl->Sockets, {}))
        delete socket.data();
}

bool TOrderChannelSim::Start(quint16 port)
{
    return FImpl->Listener.listen(QHostAddress::LocalHost, port);
}

void TOrderChannelSim::Stop()
{
    FImpl->Listener.close();
    for (QWebSocket *client : std::exchange(FImpl->Clients, {}))
        client->abort();
    for (const QPointer<QTcpSocket> &socket : std::exchange(FImpl->Sockets, {}))
        if (socket) {
            socket->blockSignals(false);
            socket->abort();
        }
}

quint16 TOrderChannelSim::Port() const
{
    return FImpl->Listener.serverPort();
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

void TOrderChannelSim::SilenceClients()
{
    FImpl->Clients.clear();
    for (const QPointer<QTcpSocket> &socket : std::as_const(FImpl->Sockets))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->blockSignals(true); // the WebSocket reads on readyRead: no signal, no reading, no pong
}
