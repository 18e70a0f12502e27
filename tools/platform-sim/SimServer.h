#pragma once

#include "tools/platform-sim/PlatformSim.h"

#include <QHash>
#include <QObject>
#include <QSslConfiguration>

#include <functional>

class QSslServer;
class QSslSocket;

// A small HTTP/1.1 server over QSslServer. Qt HttpServer 6.4 cannot keep a connection open without ever
// answering, nor hand over the request's headers exactly as received, and the tests need both (hangs,
// header checks), so the simulator speaks the protocol itself: request line, headers, a Content-Length
// body, keep-alive. It lives on the simulator's thread; Dispatch is called there for every request.
class TSimServer : public QObject
{
    Q_OBJECT
  public:
    using TDispatch = std::function<TSimReply(const TSimRequest &)>;

    TSimServer(const QSslConfiguration &tls, TDispatch dispatch);
    ~TSimServer() override;

    bool Listen(quint16 port);
    quint16 Port() const;

  private:
    void Accept();
    void ReadFrom(QSslSocket *socket);
    void Answer(QSslSocket *socket, const TSimRequest &request);

    struct TConnection {
        QByteArray Buffer; // received bytes not yet taken as a request
        bool Hanging = false;
    };

    QSslServer *FServer = nullptr;
    QHash<QSslSocket *, TConnection> FConnections;
    TDispatch FDispatch;
};

// The reply's bytes on the wire: status line, headers, the (possibly gzip-compressed) body.
QByteArray EncodeSimReply(const TSimReply &reply, bool keepAlive);
// Gzip data of bytes (also used by tests to build corrupt variants).
QByteArray GzipBytes(const QByteArray &bytes);
