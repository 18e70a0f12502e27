#pragma once

#include "tools/platform-sim/PlatformSim.h"

#include <QHash>
#include <QObject>
#include <QSslConfiguration>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

// A small HTTP/1.1 server over QSslServer. Qt HttpServer 6.4 cannot keep a connection open without ever
// answering, nor hand over the request's headers exactly as received, and the tests need both (hangs,
// header checks), so the simulator speaks the protocol itself: request line, headers, a Content-Length
// body, keep-alive. It lives on the simulator's thread; Dispatch is called there for every request. It speaks
// HTTPS with a TLS configuration, plain HTTP without one (the online ERP service is reached over http).
class SimServer : public QObject
{
    Q_OBJECT
  public:
    using RequestDispatch = std::function<SimReply(const SimRequest &)>;

    SimServer(const QSslConfiguration &tls, RequestDispatch dispatch);
    explicit SimServer(RequestDispatch dispatch); // plain HTTP
    ~SimServer() override;

    bool listen(quint16 port);
    quint16 port() const;
    // See PlatformSim::setReceivePace.
    void setReceivePace(qint64 bytesPerSecond, qint64 stopAfter);

  private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const SimRequest &request);
    void trickle(QTcpSocket *socket, const QByteArray &bytes, int intervalMs);

    void grantPace();

    struct ClientConnection {
        QByteArray buffer; // received bytes not yet taken as a request
        bool hanging = false;
        qint64 taken = 0;  // bytes read from the connection
        qint64 budget = 0; // bytes the pace lets it read now
    };

    qint64 m_paceBytesPerSecond = 0;
    qint64 m_stopAfter = -1;
    QTimer *m_paceTimer = nullptr;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, ClientConnection> m_connections;
    RequestDispatch m_dispatch;
};

// The reply's bytes on the wire: status line, headers, the (possibly gzip-compressed) body. A reply without
// length never keeps the connection alive.
QByteArray encodeSimReply(const SimReply &reply, bool keepAlive);
// Gzip data of bytes (also used by tests to build corrupt variants).
QByteArray gzipBytes(const QByteArray &bytes);
