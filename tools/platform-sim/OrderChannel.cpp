#include "tools/platform-sim/OrderChannel.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

// The channel accepts the TCP connections itself and hands them to the WebSocket server, so it can keep
// hold of each connection's socket and silence it.
struct OrderChannelSim::Impl {
    QTcpServer Listener;
    QWebSocketServer Server{QStringLiteral("platform-sim order channel"), QWebSocketServer::NonSecureMode};
    QList<QPointer<QTcpSocket>> Sockets; // every accepted connection's socket
    QList<QWebSocket *> Clients;
    QList<QWebSocket *> Silenced; // no longer served; freed with the simulator, since they never hear the end
    QList<QString> Received;
    int Connections = 0;
};

OrderChannelSim::OrderChannelSim() : m_impl(std::make_unique<Impl>())
{
    QObject::connect(&m_impl->Listener, &QTcpServer::newConnection, &m_impl->Listener, [impl = m_impl.get()] {
        while (QTcpSocket *socket = impl->Listener.nextPendingConnection()) {
            impl->Sockets.append(socket);
            impl->Server.handleConnection(socket);
        }
    });
    QObject::connect(&m_impl->Server, &QWebSocketServer::newConnection, &m_impl->Server, [impl = m_impl.get()] {
        while (QWebSocket *client = impl->Server.nextPendingConnection()) {
            ++impl->Connections;
            impl->Clients.append(client);
            QObject::connect(client, &QWebSocket::textMessageReceived, client,
                             [impl](const QString &text) { impl->Received.append(text); });
            QObject::connect(client, &QWebSocket::disconnected, client, [impl, client] {
                impl->Clients.removeAll(client);
                impl->Silenced.removeAll(client);
                client->deleteLater();
            });
        }
    });
}

OrderChannelSim::~OrderChannelSim()
{
    m_impl->Listener.close();
    qDeleteAll(std::exchange(m_impl->Clients, {}));
    qDeleteAll(std::exchange(m_impl->Silenced, {}));
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_impl->Sockets, {}))
        delete socket.data();
}

bool OrderChannelSim::Start(quint16 port)
{
    return m_impl->Listener.listen(QHostAddress::LocalHost, port);
}

void OrderChannelSim::Stop()
{
    m_impl->Listener.close();
    for (QWebSocket *client : std::exchange(m_impl->Clients, {}))
        client->abort();
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_impl->Sockets, {}))
        if (socket) {
            socket->blockSignals(false);
            socket->abort();
        }
}

quint16 OrderChannelSim::Port() const
{
    return m_impl->Listener.serverPort();
}

QList<QString> OrderChannelSim::Received() const
{
    return m_impl->Received;
}

void OrderChannelSim::ClearReceived()
{
    m_impl->Received.clear();
}

int OrderChannelSim::ClientCount() const
{
    return int(m_impl->Clients.size());
}

int OrderChannelSim::ConnectionCount() const
{
    return m_impl->Connections;
}

void OrderChannelSim::Push(const QString &frame)
{
    for (QWebSocket *client : std::as_const(m_impl->Clients))
        client->sendTextMessage(frame);
}

void OrderChannelSim::DropClients()
{
    for (QWebSocket *client : std::as_const(m_impl->Clients))
        client->close();
}

void OrderChannelSim::SilenceClients()
{
    m_impl->Silenced.append(std::exchange(m_impl->Clients, {}));
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_impl->Sockets))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->blockSignals(true); // the WebSocket reads on readyRead: no signal, no reading, no pong
}
