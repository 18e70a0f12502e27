#pragma once

#include "platform/base/Outcome.h"
#include "platform/net/MultipartForm.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// What a request brings back: the reply body, or the outcome that stopped it. That is a silent stop when
// there was no address to send to (nothing is sent, and the caller's action ends with it), or the default error
// whose text says why the request failed (no connection, a time-out, an HTTP error, "Request cancelled", a reply
// that does not inflate); callers that tell the dealer in words of their own put that text into their message.
using RequestReply = Result<QByteArray>;
// True for the stop that ends the caller's action without a word: a failure is told, this is not.
inline bool stoppedSilently(const RequestReply &reply)
{
    return reply.outcome().kind() == Outcome::Kind::Stop;
}
// The reason a request failed, as its callers quote it.
inline const QString &failureText(const RequestReply &reply)
{
    return reply.outcome().text();
}

// Posts the form; the reply body comes inflated when gzip-encoded. A cancelled() that answers true ends the
// request (see httpPostMultipart).
RequestReply postMultipartForm(const QString &url, std::unique_ptr<MultipartForm> form,
                               const std::function<bool()> &cancelled = {});
// postMultipartForm for a work function off the GUI thread: the form stays the caller's, so one form may be
// sent again; a cancelled() that answers true ends a request under way within about a second.
RequestReply postForm(const QString &url, const MultipartForm &form, const std::function<bool()> &cancelled = {});

// Inflates all of source onto dest: a gzip header when gzip is true, a zlib header otherwise. Data that does
// not inflate, or would pass MaxReplyBytes, stops with the default error "Decompression error: <reason>" and
// leaves dest as it was.
Outcome decompressStream(const QByteArray &source, QByteArray &dest, bool gzip);

// The message of a sign-in (to the platform or the online ERP) whose request failed: no connection, a
// time-out, an HTTP error; err says which.
QString loginRequestFailedText(const QString &err);
