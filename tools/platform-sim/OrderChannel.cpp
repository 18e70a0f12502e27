/*
 * Serves WebSocket clients on the loopback interface by accepting raw TCP connections itself and
 * passing each socket to a QWebSocketServer, keeping a guarded pointer to every socket. Completed
 * handshakes join the client list, their text frames are appended to the received log, and a
 * disconnect removes the client from both client lists and frees it later. Silencing moves clients
 * out of the open list and blocks their sockets' signals so their WebSockets stop reading. Stop
 * unblocks and aborts every remaining socket.
 */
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
    QTcpServer listener;
    QWebSocketServer server{QStringLiteral("platform-sim order channel"), QWebSocketServer::NonSecureMode};
    // QPointer turns null once its socket is destroyed, so stop skips sockets already gone and the
    // destructor's delete becomes a no-op for them.
    QList<QPointer<QTcpSocket>> sockets; // every accepted connection's socket
    QList<QWebSocket *> clients;
    QList<QWebSocket *> silenced; // no longer served; freed with the simulator, since they never hear the end
    QList<QString> received;
    int connections = 0;
};

OrderChannelSim::OrderChannelSim() : m_impl(std::make_unique<Impl>())
{
    QObject::connect(&m_impl->listener, &QTcpServer::newConnection, &m_impl->listener, [impl = m_impl.get()] {
        // Drains every pending connection, since one newConnection signal may stand for several.
        while (QTcpSocket *socket = impl->listener.nextPendingConnection()) {
            impl->sockets.append(socket);
            impl->server.handleConnection(socket);
        }
    });
    QObject::connect(&m_impl->server, &QWebSocketServer::newConnection, &m_impl->server, [impl = m_impl.get()] {
        while (QWebSocket *client = impl->server.nextPendingConnection()) {
            // Counts completed handshakes only; nothing resets it, so it keeps growing across
            // stop, start and reconnects.
            ++impl->connections;
            impl->clients.append(client);
            QObject::connect(client, &QWebSocket::textMessageReceived, client,
                             [impl](const QString &text) { impl->received.append(text); });
            QObject::connect(client, &QWebSocket::disconnected, client, [impl, client] {
                impl->clients.removeAll(client);
                impl->silenced.removeAll(client);
                client->deleteLater();
            });
        }
    });
}

OrderChannelSim::~OrderChannelSim()
{
    m_impl->listener.close();
    // Open and silenced clients are freed here; std::exchange empties each list before the deletes
    // begin.
    qDeleteAll(std::exchange(m_impl->clients, {}));
    qDeleteAll(std::exchange(m_impl->silenced, {}));
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_impl->sockets, {}))
        delete socket.data();
}

bool OrderChannelSim::start(quint16 port)
{
    return m_impl->listener.listen(QHostAddress::LocalHost, port);
}

void OrderChannelSim::stop()
{
    m_impl->listener.close();
    // The list is emptied before aborting, so clientCount reads zero as soon as stop returns.
    for (QWebSocket *client : std::exchange(m_impl->clients, {}))
        client->abort();
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_impl->sockets, {}))
        if (socket) {
            // Silenced sockets still have their signals blocked; unblocking first lets the abort
            // reach their WebSockets, which can then see the disconnect and free themselves.
            socket->blockSignals(false);
            socket->abort();
        }
}

quint16 OrderChannelSim::port() const
{
    return m_impl->listener.serverPort();
}

QList<QString> OrderChannelSim::received() const
{
    return m_impl->received;
}

void OrderChannelSim::clearReceived()
{
    m_impl->received.clear();
}

int OrderChannelSim::clientCount() const
{
    return int(m_impl->clients.size());
}

int OrderChannelSim::connectionCount() const
{
    return m_impl->connections;
}

void OrderChannelSim::push(const QString &frame)
{
    for (QWebSocket *client : std::as_const(m_impl->clients))
        client->sendTextMessage(frame);
}

void OrderChannelSim::dropClients()
{
    // Close starts a closing handshake; a client leaves the list only when its disconnected
    // handler runs, so clientCount may still count it right after this call.
    for (QWebSocket *client : std::as_const(m_impl->clients))
        client->close();
}

void OrderChannelSim::silenceClients()
{
    // Clients moved here stop counting as open but stay alive until they disconnect or the
    // simulator is destroyed.
    m_impl->silenced.append(std::exchange(m_impl->clients, {}));
    // Every accepted socket still in ConnectedState is blocked, whether or not its handshake has
    // completed.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_impl->sockets))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->blockSignals(true); // the WebSocket reads on readyRead: no signal, no reading, no pong
}
