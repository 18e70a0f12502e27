#pragma once

#include "platform/base/Outcome.h"
#include "platform/net/MultipartForm.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Posts the form; true with the reply body (inflated when gzip-encoded) in response, or false with the
// error text in err. An empty URL sends nothing, sets err to "请求地址不能为空！" and answers a silent stop,
// which ends the caller's action as well. A cancelled() that answers true ends the request (see
// httpPostMultipart).
Result<bool> postMultipartForm(const QString &url, std::unique_ptr<MultipartForm> form, QByteArray &response,
                               QString &err, const std::function<bool()> &cancelled = {});
// What one post brought back: the reply body, or why the request did not go through; or the stop that ends
// the caller's action (an empty URL), which goes on with nothing of the reply.
struct FormPostReply {
    bool ok = false;
    QByteArray body;
    QString error;
    Outcome outcome = Outcome::goOn();
};
// postMultipartForm for a work function off the GUI thread: the form stays the caller's, so one form may be
// sent again; a cancelled() that answers true ends a request under way within about a second.
FormPostReply postForm(const QString &url, const MultipartForm &form, const std::function<bool()> &cancelled = {});

// Inflates all of source onto dest: a gzip header when gzip is true, a zlib header otherwise. Data that does
// not inflate, or would pass MaxReplyBytes, stops with the default error "Decompression error: <reason>" and
// leaves dest as it was.
Outcome decompressStream(const QByteArray &source, QByteArray &dest, bool gzip);

// The message of a sign-in (to the platform or the online ERP) whose request failed: no connection, a
// time-out, an HTTP error; err says which.
QString loginRequestFailedText(const QString &err);
