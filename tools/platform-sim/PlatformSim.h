#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// One request as the simulator received it.
struct SimRequest {
    QByteArray method;                               // "POST", "GET"
    QString path;                                    // without the leading "/" and without the query
    QString query;                                   // the query text after "?", undecoded
    QList<QPair<QByteArray, QByteArray>> headers;    // as received, in order
    QByteArray body;                                 // raw bytes
    QByteArray header(const QByteArray &name) const; // first header of that name, any letter case
};

// A scripted reply. Hang keeps the connection open without answering; Gzip sends Body compressed with
// "Content-Encoding: gzip" unless Headers already name a Content-Encoding. The faults of a misbehaving server:
// TrickleMs sends the body one byte every that many milliseconds; NoLength sends it without Content-Length,
// ended by closing the connection; CutAfter announces the whole body but closes after that many bytes of it.
struct SimReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json;charset=UTF-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool gzip = false;
    bool hang = false;
    int trickleMs = 0;
    bool noLength = false;
    qsizetype cutAfter = -1;
};

using SimHandler = std::function<SimReply(const SimRequest &)>;

// The platform's web server, played on 127.0.0.1 over HTTPS with the test CA's certificate. It runs on its
// own thread, so a client that blocks the calling thread (the programs' requests do) still gets its answer.
// Every path has a default reply good enough for the demo; tests replace replies per path and read back
// every request received.
class PlatformSim
{
  public:
    PlatformSim();
    ~PlatformSim();

    // Listens on 127.0.0.1; port 0 takes a free port. UseWrongCertificate serves a self-signed certificate
    // that the test CA did not sign.
    bool start(quint16 port = 0, bool useWrongCertificate = false);
    quint16 port() const;
    QString baseUrl() const; // "https://127.0.0.1:<port>"

    // The maker's online ERP service, a second listener on 127.0.0.1 speaking plain HTTP. Its paths share
    // the reply table and the request record with the platform's. Call after Start.
    bool startOnlineErp(quint16 port = 0);
    QString onlineErpBaseUrl() const; // "http://127.0.0.1:<port>"

    // Path without the leading "/"; matched exactly, the query ignored. Replaces any earlier reply.
    void setReply(const QString &path, const SimReply &reply);
    void setHandler(const QString &path, SimHandler handler);
    void resetReplies(); // back to the defaults

    // How fast the platform takes requests off the line, as over a slow link: at most bytesPerSecond (0: as
    // fast as they come), and with stopAfter >= 0 nothing more after that many bytes of a connection, as a
    // link that dies while a request is being sent. Applies to connections made afterwards.
    void setReceivePace(qint64 bytesPerSecond, qint64 stopAfter = -1);

    QList<SimRequest> requests(const QString &path = {}) const; // all, or those to one path, oldest first
    void clearRequests();

    // Files served under "updateserver/ToolUpdateFile/<name>": named contents first, then the folder's files.
    void setUpdateFile(const QString &name, const QByteArray &content);
    void setUpdateFolder(const QString &folder);

    static QString caFile();  // PEM of the test CA
    static QString certDir(); // folder of the test certificates

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
