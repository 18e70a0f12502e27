#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// One request as the simulator received it.
struct SimRequest {
    QByteArray Method;                                 // "POST", "GET"
    QString Path;                                      // without the leading "/" and without the query
    QString Query;                                     // the query text after "?", undecoded
    QList<QPair<QByteArray, QByteArray>> Headers;      // as received, in order
    QByteArray Body;                                   // raw bytes
    QByteArray Header(const QByteArray &name) const;   // first header of that name, any letter case
};

// A scripted reply. Hang keeps the connection open without answering; Gzip sends Body compressed with
// "Content-Encoding: gzip" unless Headers already name a Content-Encoding. The faults of a misbehaving server:
// TrickleMs sends the body one byte every that many milliseconds; NoLength sends it without Content-Length,
// ended by closing the connection; CutAfter announces the whole body but closes after that many bytes of it.
struct SimReply {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json;charset=UTF-8";
    QList<QPair<QByteArray, QByteArray>> Headers;
    bool Gzip = false;
    bool Hang = false;
    int TrickleMs = 0;
    bool NoLength = false;
    qsizetype CutAfter = -1;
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
    bool Start(quint16 port = 0, bool useWrongCertificate = false);
    quint16 Port() const;
    QString BaseUrl() const; // "https://127.0.0.1:<port>"

    // The maker's online ERP service, a second listener on 127.0.0.1 speaking plain HTTP. Its paths share
    // the reply table and the request record with the platform's. Call after Start.
    bool StartOnlineErp(quint16 port = 0);
    QString OnlineErpBaseUrl() const; // "http://127.0.0.1:<port>"

    // Path without the leading "/"; matched exactly, the query ignored. Replaces any earlier reply.
    void SetReply(const QString &path, const SimReply &reply);
    void SetHandler(const QString &path, SimHandler handler);
    void ResetReplies(); // back to the defaults

    // How fast the platform takes requests off the line, as over a slow link: at most bytesPerSecond (0: as
    // fast as they come), and with stopAfter >= 0 nothing more after that many bytes of a connection, as a
    // link that dies while a request is being sent. Applies to connections made afterwards.
    void SetReceivePace(qint64 bytesPerSecond, qint64 stopAfter = -1);

    QList<SimRequest> Requests(const QString &path = {}) const; // all, or those to one path, oldest first
    void ClearRequests();

    // Files served under "updateserver/ToolUpdateFile/<name>": named contents first, then the folder's files.
    void SetUpdateFile(const QString &name, const QByteArray &content);
    void SetUpdateFolder(const QString &folder);

    static QString CaFile();     // PEM of the test CA
    static QString CertDir();    // folder of the test certificates

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
