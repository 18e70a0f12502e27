#pragma once

#include "platform/base/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QIODevice;
class MultipartForm;

// The largest reply body a request takes, before or after inflating: no real reply comes near it, so a larger
// one is a fault of the server and fails like any other error.
constexpr qsizetype MaxReplyBytes = 64 * 1024 * 1024;

// What one blocking HTTP request that went through produced.
struct HttpReply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // of the final response, in order
    QByteArray body;                              // as received: curl's own content decoding is off

    QByteArray header(const QByteArray &name) const; // first header of that name, any letter case; empty if none
};
// The reply, or the default error when the request could not be made (no connection, TLS failure, time-out)
// or the server answered with an error status; its text is the reason, for an error status the status line as
// received ("HTTP/1.1 404 Not Found").
using HttpResult = Result<HttpReply>;

// Blocking requests over libcurl, one fresh handle each, safe to call from any thread. The user agent is
// "Mozilla/3.0 (compatible; Indy Library)", no proxy is used, redirects are not followed, and only http and
// https addresses are fetched. TLS certificates are always verified (peer and host name) against the system
// bundle plus the PEM named by VANTREL_CA_FILE; the trusted store is built once and shared by every request.
// A connect time-out, a stalled-transfer time-out and an overall deadline keep a request from waiting
// forever, and a body past MaxReplyBytes ends it.
// A multipart post may carry a large body (a batch of tens of thousands of parts) over a slow line, so it has
// no overall deadline: while its body is being sent it must keep moving (UploadPace), and once the body is
// sent the whole answer must arrive within httpDeadline().
// A cancelled() that answers true (asked about once a second while the request runs) ends it with the error
// "Request cancelled": a window that closes while its request runs does not wait for the answer.
HttpResult httpPostMultipart(const QString &url, const MultipartForm &form,
                             const std::function<bool()> &cancelled = {});
HttpResult httpPostEmptyForm(const QString &url, // empty application/x-www-form-urlencoded body
                             const std::function<bool()> &cancelled = {});
HttpResult httpGet(const QString &url, const std::function<bool()> &cancelled = {});

// The GET of a program file, its body written to file as it arrives (Body stays empty). A large file on a
// slow line may take long, so there is no overall deadline, but the transfer must keep moving: less than
// MinDownloadBytesPerSecond over the stalled time ends it, as does a body past MaxDownloadBytes or a
// cancelled() that answers true (asked every now and then while the transfer runs).
constexpr qint64 MinDownloadBytesPerSecond = 1024;
constexpr qint64 MaxDownloadBytes = qint64(2) * 1024 * 1024 * 1024;
HttpResult httpDownload(const QString &url, QIODevice &file, const std::function<bool()> &cancelled = {});

// The limits of a request that sends a body. While the body is being sent, less than MinUploadBytesPerSecond
// over a stalled time ends it (the time before the first byte, connecting, counts toward the first stalled
// time); once the body is sent, the answer must be complete within answerSeconds. Fed with the bytes sent
// so far and the milliseconds since the start, Check gives why the request ends, empty while it may go on.
constexpr qint64 MinUploadBytesPerSecond = 1024;
class UploadPace
{
  public:
    UploadPace(qint64 bodyBytes, int stalledSeconds, int answerSeconds);
    QString check(qint64 sentBytes, qint64 elapsedMs);

  private:
    qint64 m_bodyBytes;
    qint64 m_stalledMs;
    qint64 m_answerMs;
    qint64 m_windowStartMs = 0; // the current stalled time began here
    qint64 m_windowStartBytes = 0;
    qint64 m_sentAtMs = -1; // when the whole body had gone out
};

// Time-outs in seconds, read for each request: connecting (TLS handshake included) and a transfer that moves no
// byte, defaults 15 and 30, both given by the environment variable VANTREL_HTTP_TIMEOUT_SECONDS when it is set; the
// overall deadline of a request (download of program files aside, and for a multipart post the time its answer
// may take once the body is sent), default 60, given by VANTREL_HTTP_DEADLINE_SECONDS. The tests shorten them
// there, as they point the program at the simulator through VANTREL_PLATFORM_URL.
int httpConnectTimeout();
int httpStalledTimeout();
int httpDeadline();
