#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class TMultipartForm;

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
// bundle plus the PEM named by VANTREL_CA_FILE. A connect time-out and a stalled-transfer time-out keep a
// request from waiting forever.
THttpReply HttpPostMultipart(const QString &url, const TMultipartForm &form);
THttpReply HttpPostEmptyForm(const QString &url); // empty application/x-www-form-urlencoded body
THttpReply HttpGet(const QString &url);

// Time-outs in seconds: connecting (TLS handshake included) and a transfer that moves no byte. Defaults 15 and
// 30; the environment variable VANTREL_HTTP_TIMEOUT_SECONDS, when set, gives both. Tests shorten them here;
// 0 goes back to the default.
void SetHttpTimeouts(int connectSeconds, int stalledSeconds);
int HttpConnectTimeout();
int HttpStalledTimeout();
