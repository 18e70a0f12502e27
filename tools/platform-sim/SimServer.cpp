#include "tools/platform-sim/SimServer.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <zlib.h>

#include <memory>

namespace
{

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool HasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QByteArray GzipBytes(const QByteArray &bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray EncodeSimReply(const SimReply &reply, bool keepAlive)
{
    QByteArray body = reply.Body;
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!reply.ContentType.isEmpty())
        headers.append({QByteArray("Content-Type"), reply.ContentType});
    if (reply.Gzip) {
        body = GzipBytes(body);
        if (!HasHeader(reply.Headers, "Content-Encoding"))
            headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    }
    headers += reply.Headers;
    if (!reply.NoLength)
        headers.append({QByteArray("Content-Length"), QByteArray::number(body.size())});
    headers.append({QByteArray("Connection"), QByteArray(keepAlive && !reply.NoLength ? "keep-alive" : "close")});

    QByteArray wire = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + ReasonPhrase(reply.Status) + "\r\n";
    for (const auto &[name, value] : headers)
        wire += name + ": " + value + "\r\n";
    return wire + "\r\n" + body;
}

SimServer::SimServer(const QSslConfiguration &tls, RequestDispatch dispatch)
    : m_server(new QSslServer(this)), m_dispatch(std::move(dispatch))
{
    static_cast<QSslServer *>(m_server)->setSslConfiguration(tls);
    // A TLS connection is handed over only once its handshake is done.
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, &SimServer::Accept);
}

SimServer::SimServer(RequestDispatch dispatch) : m_server(new QTcpServer(this)), m_dispatch(std::move(dispatch))
{
    connect(m_server, &QTcpServer::newConnection, this, &SimServer::Accept);
}

SimServer::~SimServer()
{
    // The connections go first, while the table they remove themselves from still exists.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    qDeleteAll(sockets);
}

bool SimServer::Listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 SimServer::Port() const
{
    return m_server->serverPort();
}

void SimServer::Accept()
{
    while (m_server->hasPendingConnections()) {
        auto *socket = m_server->nextPendingConnection();
        if (!socket)
            continue;
        socket->setParent(this);
        if (m_paceBytesPerSecond > 0 || m_stopAfter >= 0) {
            // What the server does not take stays in the socket's small buffer and then in the system's, so
            // the client's sending slows down or stops as it would on the slow link.
            socket->setReadBufferSize(qMax<qint64>(m_paceBytesPerSecond / 10, 16 * 1024));
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        }
        m_connections.insert(socket, {});
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            ReadFrom(socket);
    }
}

void SimServer::ReadFrom(QTcpSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    ClientConnection *connection = &found.value();
    qint64 allowed = socket->bytesAvailable();
    if (m_paceBytesPerSecond > 0)
        allowed = qMin(allowed, connection->Budget);
    if (m_stopAfter >= 0)
        allowed = qMin(allowed, m_stopAfter - connection->Taken);
    const QByteArray bytes = socket->read(qMax<qint64>(allowed, 0));
    connection->Taken += bytes.size();
    connection->Budget -= bytes.size();
    connection->Buffer += bytes;
    while (!connection->Hanging) {
        const qsizetype headEnd = connection->Buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = connection->Buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        SimRequest request;
        request.Method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        const QByteArray path = question < 0 ? target : target.left(question);
        request.Path = QUrl::fromPercentEncoding(path.startsWith('/') ? path.mid(1) : path);
        request.Query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const qsizetype length = request.Header("Content-Length").toLongLong();
        if (connection->Buffer.size() < headEnd + 4 + length)
            return; // the body has not arrived whole yet
        request.Body = connection->Buffer.mid(headEnd + 4, length);
        connection->Buffer.remove(0, headEnd + 4 + length);
        Answer(socket, request);
    }
}

void SimServer::SetReceivePace(qint64 bytesPerSecond, qint64 stopAfter)
{
    m_paceBytesPerSecond = qMax<qint64>(bytesPerSecond, 0);
    m_stopAfter = stopAfter;
    if (!m_paceTimer) {
        m_paceTimer = new QTimer(this);
        connect(m_paceTimer, &QTimer::timeout, this, &SimServer::GrantPace);
    }
    if (m_paceBytesPerSecond > 0)
        m_paceTimer->start(100);
    else
        m_paceTimer->stop();
}

// Every tenth of a second each connection may take a tenth of the pace's bytes per second.
void SimServer::GrantPace()
{
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        const auto found = m_connections.find(socket);
        if (found == m_connections.end())
            continue;
        found->Budget = qMax<qint64>(m_paceBytesPerSecond / 10, 1);
        ReadFrom(socket);
    }
}

void SimServer::Answer(QTcpSocket *socket, const SimRequest &request)
{
    const SimReply reply = m_dispatch(request);
    if (reply.Hang) {
        // Keep the connection open and never answer; the client's own time-out has to end the request.
        m_connections[socket].Hanging = true;
        return;
    }
    const bool keepAlive = request.Header("Connection").compare("close", Qt::CaseInsensitive) != 0 && !reply.NoLength &&
                           reply.CutAfter < 0;
    QByteArray wire = EncodeSimReply(reply, keepAlive);
    if (reply.CutAfter >= 0) {
        const qsizetype bodySize = reply.Gzip ? GzipBytes(reply.Body).size() : reply.Body.size();
        wire.chop(qMax<qsizetype>(0, bodySize - reply.CutAfter));
    }
    if (reply.TrickleMs > 0) {
        // The head at once, then the body a byte at a time: the transfer never stalls, it only crawls.
        const qsizetype headEnd = wire.indexOf("\r\n\r\n") + 4;
        socket->write(wire.left(headEnd));
        Trickle(socket, wire.mid(headEnd), reply.TrickleMs);
        return;
    }
    socket->write(wire);
    if (!keepAlive)
        socket->disconnectFromHost();
}

void SimServer::Trickle(QTcpSocket *socket, const QByteArray &bytes, int intervalMs)
{
    m_connections[socket].Hanging = true; // nothing more is read from this connection
    auto *timer = new QTimer(socket);    // goes with the connection
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, sent] {
        if (*sent >= bytes.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(bytes.mid((*sent)++, 1));
    });
    timer->start(intervalMs);
}
