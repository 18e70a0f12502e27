/*
 * Implements a small HTTP/1.1 server on a QTcpServer or QSslServer bound to localhost. Each
 * accepted socket gets a ClientConnection entry in m_connections; readFrom appends incoming bytes
 * to its buffer, cuts complete requests (head plus Content-Length body) off the front and hands
 * each to answer, which calls the dispatch function and writes the encoded reply. A reply can ask
 * for a fault: hang never answers, cutAfter truncates the body, trickleMs sends the body one byte
 * per tick. An optional receive pace limits how fast each connection is read, refilled by
 * grantPace every 100 ms, and a stop limit caps the total read per connection.
 */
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

// Any status not listed here gets the generic phrase "Status" on the status line.
QByteArray reasonPhrase(int status)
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

// Header names compare case-insensitively, as HTTP requires.
bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QByteArray gzipBytes(const QByteArray &bytes)
{
    z_stream stream{};
    // windowBits 31 (15 plus 16) makes zlib write a gzip header and trailer instead of a zlib
    // wrapper; memory level 8 is zlib's default.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case compressed size for this stream, so the single Z_FINISH
    // call below has room for everything; 32 bytes more are added on top.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The array was sized for the worst case and is cut to the bytes actually produced.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Headers go out in this order: Content-Type, Content-Encoding when the body is gzipped and the
// reply sets none itself, the reply's own headers, then Content-Length and Connection.
// Content-Length counts the bytes sent, so a 100-byte body that compresses to 60 bytes announces
// 60.
QByteArray encodeSimReply(const SimReply &reply, bool keepAlive)
{
    QByteArray body = reply.body;
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!reply.contentType.isEmpty())
        headers.append({QByteArray("Content-Type"), reply.contentType});
    if (reply.gzip) {
        body = gzipBytes(body);
        if (!hasHeader(reply.headers, "Content-Encoding"))
            headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    }
    headers += reply.headers;
    // Without Content-Length the client can find the end of the body only when the connection
    // closes, which is why "close" is sent then.
    if (!reply.noLength)
        headers.append({QByteArray("Content-Length"), QByteArray::number(body.size())});
    headers.append({QByteArray("Connection"), QByteArray(keepAlive && !reply.noLength ? "keep-alive" : "close")});

    QByteArray wire = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : headers)
        wire += name + ": " + value + "\r\n";
    return wire + "\r\n" + body;
}

SimServer::SimServer(const QSslConfiguration &tls, RequestDispatch dispatch)
    : m_server(new QSslServer(this)), m_dispatch(std::move(dispatch))
{
    // The cast holds because m_server was just created as a QSslServer in the initializer.
    static_cast<QSslServer *>(m_server)->setSslConfiguration(tls);
    // A TLS connection is handed over only once its handshake is done.
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, &SimServer::accept);
}

SimServer::SimServer(RequestDispatch dispatch) : m_server(new QTcpServer(this)), m_dispatch(std::move(dispatch))
{
    connect(m_server, &QTcpServer::newConnection, this, &SimServer::accept);
}

SimServer::~SimServer()
{
    // The connections go first, while the table they remove themselves from still exists.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    qDeleteAll(sockets);
}

bool SimServer::listen(quint16 port)
{
    // Only loopback is served; port 0 lets the system choose a free port, which port() then
    // reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 SimServer::port() const
{
    return m_server->serverPort();
}

void SimServer::accept()
{
    // One signal can announce several queued connections, so all of them are taken here.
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
        // A new entry starts with an empty buffer and a budget of 0, so with pacing on nothing is
        // read until the next grantPace.
        m_connections.insert(socket, {});
        // Removing the entry when the socket is destroyed keeps the table free of dangling
        // pointers, whether the socket goes through deleteLater or the destructor.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected would not raise the signal again, so
        // they are read now.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SimServer::readFrom(QTcpSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    ClientConnection *connection = &found.value();
    qint64 allowed = socket->bytesAvailable();
    if (m_paceBytesPerSecond > 0)
        allowed = qMin(allowed, connection->budget);
    if (m_stopAfter >= 0)
        allowed = qMin(allowed, m_stopAfter - connection->taken);
    // A negative limit, as when a stop limit set later is below what was already taken, reads
    // nothing.
    const QByteArray bytes = socket->read(qMax<qint64>(allowed, 0));
    connection->taken += bytes.size();
    connection->budget -= bytes.size();
    connection->buffer += bytes;
    // Loops so several pipelined requests in one buffer are all answered; once the connection
    // hangs, the rest stays in the buffer.
    while (!connection->hanging) {
        const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Lines are split at '\n' and trimmed, which also removes the '\r' of each CRLF.
        const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        SimRequest request;
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        const QByteArray path = question < 0 ? target : target.left(question);
        // The path is percent-decoded and loses its leading slash so it matches keys such as
        // "web/home/logon"; the query is kept undecoded.
        request.path = QUrl::fromPercentEncoding(path.startsWith('/') ? path.mid(1) : path);
        request.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Only the first colon splits, so values containing colons stay whole; lines without a
            // name before a colon are skipped.
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing or non-numeric Content-Length gives 0, so the request is taken as having no
        // body.
        const qsizetype length = request.header("Content-Length").toLongLong();
        // If the head ends at offset 120 with Content-Length 50, the request is taken only once
        // the buffer holds 174 bytes (120 + 4 + 50).
        if (connection->buffer.size() < headEnd + 4 + length)
            return; // the body has not arrived whole yet
        request.body = connection->buffer.mid(headEnd + 4, length);
        connection->buffer.remove(0, headEnd + 4 + length);
        answer(socket, request);
    }
}

void SimServer::setReceivePace(qint64 bytesPerSecond, qint64 stopAfter)
{
    // A negative pace is treated as no pace; a negative stopAfter means no stop limit. The buffer
    // sizes set in accept apply only to connections accepted after this call.
    m_paceBytesPerSecond = qMax<qint64>(bytesPerSecond, 0);
    m_stopAfter = stopAfter;
    if (!m_paceTimer) {
        m_paceTimer = new QTimer(this);
        connect(m_paceTimer, &QTimer::timeout, this, &SimServer::grantPace);
    }
    if (m_paceBytesPerSecond > 0)
        m_paceTimer->start(100);
    else
        m_paceTimer->stop();
}

// Every tenth of a second each connection may take a tenth of the pace's bytes per second.
void SimServer::grantPace()
{
    // The keys are copied and each one is looked up again, so a connection that is no longer in
    // the table by then is skipped.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        const auto found = m_connections.find(socket);
        if (found == m_connections.end())
            continue;
        // The budget is reset, not added to, so unused bytes do not pile up. At a pace of 5 bytes
        // per second, 5 / 10 is 0, so the floor of 1 byte per tick gives 10 bytes per second.
        found->budget = qMax<qint64>(m_paceBytesPerSecond / 10, 1);
        readFrom(socket);
    }
}

void SimServer::answer(QTcpSocket *socket, const SimRequest &request)
{
    const SimReply reply = m_dispatch(request);
    if (reply.hang) {
        // Keep the connection open and never answer; the client's own time-out has to end the request.
        m_connections[socket].hanging = true;
        return;
    }
    // The connection is kept open only if the client did not ask for close, the reply has a
    // length, and the body is not truncated.
    const bool keepAlive = request.header("Connection").compare("close", Qt::CaseInsensitive) != 0 && !reply.noLength &&
                           reply.cutAfter < 0;
    QByteArray wire = encodeSimReply(reply, keepAlive);
    if (reply.cutAfter >= 0) {
        // cutAfter counts bytes of the body as sent, so the compressed size is used for gzip. With
        // a 1000-byte body and cutAfter 200, the last 800 bytes are dropped, while Content-Length
        // still announces 1000.
        const qsizetype bodySize = reply.gzip ? gzipBytes(reply.body).size() : reply.body.size();
        wire.chop(qMax<qsizetype>(0, bodySize - reply.cutAfter));
    }
    if (reply.trickleMs > 0) {
        // The head at once, then the body a byte at a time: the transfer never stalls, it only crawls.
        const qsizetype headEnd = wire.indexOf("\r\n\r\n") + 4;
        socket->write(wire.left(headEnd));
        trickle(socket, wire.mid(headEnd), reply.trickleMs);
        return;
    }
    socket->write(wire);
    if (!keepAlive)
        socket->disconnectFromHost();
}

// The shared counter lets the timer lambda advance its position even though its captures are
// copies. For 3 bytes at 50 ms, the bytes go out at 50, 100 and 150 ms, and the connection closes
// at 200 ms.
void SimServer::trickle(QTcpSocket *socket, const QByteArray &bytes, int intervalMs)
{
    m_connections[socket].hanging = true; // nothing more is read from this connection
    auto *timer = new QTimer(socket);     // goes with the connection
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
