/*
 * Sends multipart form posts through the HTTP layer and hands back their bodies. A gzip-encoded
 * reply is inflated with zlib under the MaxReplyBytes cap. postForm copies the caller's form and
 * passes it to postMultipartForm, which uses decompressStream for encoded replies.
 */
#include "core/PlatformRequests.h"
#include "platform/net/Http.h"

#include <zlib.h>

RequestReply postMultipartForm(const QString &url, std::unique_ptr<MultipartForm> form,
                               const std::function<bool()> &cancelled)
{
    if (url.isEmpty())
        return Outcome::stop();
    HttpResult reply = httpPostMultipart(url, *form, cancelled);
    if (!reply.goesOn())
        return reply.outcome();
    // The header is lower-cased first, so "GZIP" or "Gzip" is inflated too. Any other encoding, or
    // none, returns the body as received.
    if (QString::fromLatin1(reply->header("Content-Encoding")).toLower() != QLatin1String("gzip"))
        return std::move(reply->body);
    // A reply that does not inflate is a failed request, the inflation's reason its text.
    QByteArray inflatedBody;
    if (const Outcome inflated = decompressStream(reply->body, inflatedBody, true); !inflated.goesOn())
        return Outcome::defaultError(inflated.text());
    return inflatedBody;
}

RequestReply postForm(const QString &url, const MultipartForm &form, const std::function<bool()> &cancelled)
{
    return postMultipartForm(url, std::make_unique<MultipartForm>(form), cancelled);
}

QString loginRequestFailedText(const QString &err)
{
    return QStringLiteral("登录失败，请求服务器出错，请稍后重试！\n") + err;
}

namespace
{
Outcome decompressionError(const QString &reason)
{
    return Outcome::defaultError(QStringLiteral("Decompression error: ") + reason);
}
} // namespace

Outcome decompressStream(const QByteArray &source, QByteArray &dest, bool gzip)
{
    z_stream stream{};
    // windowBits 15 expects a zlib header. 31, that is 15 plus 16, tells zlib to expect a gzip
    // wrapper instead.
    if (inflateInit2(&stream, gzip ? 31 : 15) != Z_OK)
        return decompressionError(QString::fromLatin1(stream.msg ? stream.msg : ""));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source.constData()));
    stream.avail_in = uInt(source.size());
    QByteArray out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // What inflate produced in this pass is appended before the size check and before the loop
        // may end.
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // A few kilobytes can inflate to gigabytes: past the largest reply taken, the reply is refused.
        if (out.size() > MaxReplyBytes) {
            inflateEnd(&stream);
            return decompressionError(QStringLiteral("reply larger than %1 bytes").arg(MaxReplyBytes));
        }
        // No input left and no progress: the data ended before the compressed stream did.
        if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
            result = Z_DATA_ERROR;
    }
    const QString message = QString::fromLatin1(stream.msg ? stream.msg : "unexpected end of compressed data");
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return decompressionError(message);
    // The result reaches dest only after the stream has ended, so every failure leaves dest as it
    // was.
    dest.append(out);
    return Outcome::goOn();
}
