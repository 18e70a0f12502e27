#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QIODevice;
class TMultipartForm;

// The largest reply body a request takes, before or after inflating: no real reply comes near it, so a larger
// one is a fault of the server and fails like any other error.
constexpr qsizetype MaxReplyBytes = 64 * 1024 * 1024;

// What one blocking HTTP request produced. Ok is false when the request could not be made (no connection,
// TLS failure, time-out) or the server answered with an error status; Error then holds the reason, for an
// error status the status line as received ("HTTP/1.1 404 Not Found").
struct THttpReply {
    bool Ok = false;
    int Status = 0;
    QList<QPair<QByteArray, QByteArray>> Headers; // of the final response, in order
    QByteArray Body;                              // as received: curl's own content decoding is off
    QString Error;

    QByteArray Header(const QByteArray &name) const; // first header of that name, any letter case; empty if none
};

// Blocking requests over libcurl, one fresh handle each, safe to call from any thread. The user agent is
// "Mozilla/3.0 (compatible; Indy Library)", no proxy is used, redirects are not followed, and only http and
// https addresses are fetched. TLS certificates are always verified (peer and host name) against the system
// bundle plus the PEM named by VANTREL_CA_FILE; the trusted store is built once and shared by every request.
// A connect time-out, a stalled-transfer time-out and an overall deadline keep a request from waiting
// forever, and a body past MaxReplyBytes ends it.
THttpReply HttpPostMultipart(const QString &url, const TMultipartForm &form);
THttpReply HttpPostEmptyForm(const QString &url); // empty application/x-www-form-urlencoded body
THttpReply HttpGet(const QString &url);

// The GET of a program file, its body written to file as it arrives (Body stays empty). A large file on a
// slow line may take long, so there is no overall deadline, but the transfer must keep moving: less than
// MinDownloadBytesPerSecond over the stalled time ends it, as does a body past MaxDownloadBytes or a
// cancelled() that answers true (asked every now and then while the transfer runs).
constexpr qint64 MinDownloadBytesPerSecond = 1024;
constexpr qint64 MaxDownloadBytes = qint64(2) * 1024 * 1024 * 1024;
THttpReply HttpDownload(const QString &url, QIODevice &file, const std::function<bool()> &cancelled = {});

// Time-outs in seconds: connecting (TLS handshake included) and a transfer that moves no byte. Defaults 15 and
// 30; the environment variable VANTREL_HTTP_TIMEOUT_SECONDS, when set, gives both. Tests shorten them here;
// 0 goes back to the default.
void SetHttpTimeouts(int connectSeconds, int stalledSeconds);
int HttpConnectTimeout();
int HttpStalledTimeout();
// The overall deadline of a request in seconds, download of program files aside; default 60, 0 restores it.
void SetHttpDeadline(int seconds);
int HttpDeadline();
