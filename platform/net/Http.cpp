/*
 * Runs blocking HTTP GET and POST requests through libcurl's easy interface, with a new handle for
 * each call. Perform sets the options, and its WriteBody and WriteHeader callbacks gather the body
 * and the final response's headers into a TTransfer. Perform then turns a curl failure or a status
 * outside 2xx into Error. A time-out comes from SetHttpTimeouts when positive, else from
 * VANTREL_HTTP_TIMEOUT_SECONDS, else from a fixed default. The trusted certificate blob is cached
 * under a mutex for each VANTREL_CA_FILE value.
 */
#include "platform/net/Http.h"

#include "platform/net/Multipart.h"

#include <QFile>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace
{

const char UserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
const char SystemCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// This fallback serves both time-outs: "20" gives 20, while unset, "abc", "0" or "-5" give
// fallback.
int EnvTimeout(int fallback)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VANTREL_HTTP_TIMEOUT_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : fallback;
}

// Atomic, so a request reading these on one thread while SetHttpTimeouts writes on another is no
// data race.
std::atomic<int> ConnectTimeout{0}; // 0: not set by SetHttpTimeouts
std::atomic<int> StalledTimeout{0};

void GlobalInit()
{
    // call_once limits curl_global_init to a single call even when the first requests start on
    // several threads at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The trusted certificates: the system's bundle plus the extra CA that the configuration names. CAINFO would
// replace the system list, so both go into one blob. Read once per distinct VANTREL_CA_FILE value.
QByteArray TrustedCertificates()
{
    static std::mutex lock;
    static QString cachedFor;
    static QByteArray cached;
    static bool loaded = false;
    // The variable is read on every call, so a changed value rebuilds the cache on the next
    // request.
    const QString extra = qEnvironmentVariable("VANTREL_CA_FILE");
    std::lock_guard guard(lock);
    if (!loaded || cachedFor != extra) {
        QByteArray pem;
        QFile system(QString::fromLatin1(SystemCaBundle));
        if (system.open(QIODevice::ReadOnly))
            pem = system.readAll();
        // A missing system bundle with an extra file gives just "\n" plus that file; with neither,
        // the result is empty.
        if (!extra.isEmpty()) {
            QFile file(extra);
            if (file.open(QIODevice::ReadOnly))
                pem += '\n' + file.readAll();
        }
        cached = pem;
        cachedFor = extra;
        loaded = true;
    }
    return cached;
}

// Both callbacks receive this through WRITEDATA and HEADERDATA; StatusLine becomes the error text
// for a status outside 2xx.
struct TTransfer {
    THttpReply Reply;
    QByteArray StatusLine;
};

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<TTransfer *>(user)->Reply.Body.append(data, qsizetype(size * count));
    // Returning the full byte count tells curl the data was taken; any other value aborts the
    // transfer.
    return size * count;
}

size_t WriteHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    // Each call gets one header line with its terminator; trimming drops the CRLF, and the blank
    // line closing the headers matches neither branch.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response begins (an interim "100 Continue" comes first): keep only the final one's headers.
        transfer->StatusLine = line;
        transfer->Reply.Headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        transfer->Reply.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

struct TCurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct TSlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

enum class TMethod { Get, Post };

THttpReply Perform(const QString &url, TMethod method, const QByteArray &contentType, const QByteArray &body)
{
    GlobalInit();
    TTransfer transfer;
    std::unique_ptr<CURL, TCurlDeleter> handle(curl_easy_init());
    if (!handle) {
        transfer.Reply.Error = QStringLiteral("Could not create an HTTP client");
        return transfer.Reply;
    }
    CURL *curl = handle.get();
    // Zeroed so that an empty first byte shows curl wrote no detail and curl_easy_strerror
    // supplies the text.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray trusted = TrustedCertificates();
    // CURL_BLOB_COPY has curl keep its own copy of the bytes.
    curl_blob caBlob{const_cast<char *>(trusted.constData()), size_t(trusted.size()), CURL_BLOB_COPY};

    curl_slist *rawHeaders = nullptr;
    rawHeaders = curl_slist_append(rawHeaders, "Accept: text/html, */*");
    rawHeaders = curl_slist_append(rawHeaders, "Expect:"); // send the body at once, no 100-continue round
    if (method == TMethod::Post)
        rawHeaders = curl_slist_append(rawHeaders, QByteArray("Content-Type: " + contentType).constData());
    // The list must outlive curl_easy_perform; this owner frees it on return.
    std::unique_ptr<curl_slist, TSlistDeleter> headers(rawHeaders);

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    // Addresses come from configuration and from replies: only the web's own schemes are ever fetched,
    // never a local file or another protocol that the library happens to speak.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, as needed when requests run on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // An empty string turns proxies off, including any named by proxy environment variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // With an empty blob, curl keeps its built-in CA store rather than receiving an empty one.
    if (!trusted.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &caBlob);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(HttpConnectTimeout()));
    // Together with LOW_SPEED_TIME, a transfer moving under 1 byte per second for the stalled time
    // is aborted, e.g. 30 s without a byte by default.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(HttpStalledTimeout()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (method == TMethod::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size is given explicitly so an empty body is sent as length 0 and curl never
        // measures the data with strlen.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(curl);
    THttpReply &reply = transfer.Reply;
    if (code != CURLE_OK) {
        reply.Error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Status is set before the range check, so a caller sees 404 or 302 alongside Error.
    reply.Status = int(status);
    // A 302 reply ends here with Ok false and Error "HTTP/1.1 302 Found".
    if (status < 200 || status >= 300) {
        // The reply is not the resource asked for: an error status, or a redirect that is not followed.
        reply.Error = QString::fromLatin1(transfer.StatusLine);
        return reply;
    }
    reply.Ok = true;
    return reply;
}

} // namespace

QByteArray THttpReply::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

THttpReply HttpPostMultipart(const QString &url, const TMultipartForm &form)
{
    return Perform(url, TMethod::Post, form.ContentType(), form.Body());
}

THttpReply HttpPostEmptyForm(const QString &url)
{
    return Perform(url, TMethod::Post, QByteArrayLiteral("application/x-www-form-urlencoded"), {});
}

THttpReply HttpGet(const QString &url)
{
    return Perform(url, TMethod::Get, {}, {});
}

void SetHttpTimeouts(int connectSeconds, int stalledSeconds)
{
    // Stored as given; zero or a negative value falls back to the default when read.
    ConnectTimeout = connectSeconds;
    StalledTimeout = stalledSeconds;
}

int HttpConnectTimeout()
{
    const int set = ConnectTimeout;
    // After SetHttpTimeouts(0, 5), connecting uses the environment value or 15, and stalling uses
    // 5.
    return set > 0 ? set : EnvTimeout(15);
}

int HttpStalledTimeout()
{
    const int set = StalledTimeout;
    return set > 0 ? set : EnvTimeout(30);
}
