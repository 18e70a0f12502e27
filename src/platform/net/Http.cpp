#include "platform/net/Http.h"

#include "platform/net/MultipartForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace
{

const char UserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
const char SystemCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// A time-out in seconds from the environment, read for each request; fallback when unset or not positive.
int envSeconds(const char *name, int fallback)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(name, &ok);
    return ok && seconds > 0 ? seconds : fallback;
}

// The trusted certificates: the system's bundle plus the extra CA that the configuration names.
QByteArray trustedPem(const QString &extra)
{
    QByteArray pem;
    QFile system(QString::fromLatin1(SystemCaBundle));
    if (system.open(QIODevice::ReadOnly))
        pem = system.readAll();
    if (!extra.isEmpty()) {
        QFile file(extra);
        if (file.open(QIODevice::ReadOnly))
            pem += '\n' + file.readAll();
    }
    return pem;
}

struct StoreDeleter {
    void operator()(X509_STORE *store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreDeleter>;

// The trusted certificates parsed into a certificate store. Parsing the whole system bundle costs tens of
// milliseconds of CPU, so it happens once per process (again only when VANTREL_CA_FILE names another file)
// and every TLS connection shares the result. The store is reference-counted: a connection keeps its own
// reference, so replacing the shared one never pulls it from under a running request.
StorePtr sharedTrustStore()
{
    static std::mutex lock;
    static StorePtr cached;
    static QString cachedFor;
    const QString extra = qEnvironmentVariable("VANTREL_CA_FILE");
    std::lock_guard guard(lock);
    if (!cached || cachedFor != extra) {
        StorePtr store(X509_STORE_new());
        if (!store)
            return nullptr;
        const QByteArray pem = trustedPem(extra);
        BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        STACK_OF(X509_INFO) *infos = bio ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
        for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
            const X509_INFO *info = sk_X509_INFO_value(infos, i);
            if (info->x509)
                X509_STORE_add_cert(store.get(), info->x509);
            if (info->crl)
                X509_STORE_add_crl(store.get(), info->crl);
        }
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
        BIO_free(bio);
        // The same chain building the library sets up for a store of its own.
        X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        cached = std::move(store);
        cachedFor = extra;
    }
    X509_STORE_up_ref(cached.get());
    return StorePtr(cached.get());
}

// Hands the shared store to a connection's TLS context before its handshake.
CURLcode useSharedTrustStore(CURL *, void *sslContext, void *)
{
    const StorePtr store = sharedTrustStore();
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(sslContext), store.get());
    return CURLE_OK;
}

struct Transfer {
    HttpReply reply;
    QByteArray statusLine;
    QIODevice *file = nullptr; // a download's body goes here instead of into Reply.Body
    qint64 fileBytes = 0;
    std::function<bool()> cancelled;
    CURL *handle = nullptr;
    std::optional<UploadPace> pace; // a request that sends a body: its limits
    QElapsedTimer clock;
    QString fault; // why a callback ended the transfer
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qsizetype bytes = qsizetype(size * count);
    if (transfer->file) {
        if (transfer->fileBytes + bytes > MaxDownloadBytes) {
            transfer->fault = QStringLiteral("Download larger than %1 bytes").arg(MaxDownloadBytes);
            return 0;
        }
        if (transfer->file->write(data, bytes) != bytes) {
            transfer->fault = QStringLiteral("Could not write the download: ") + transfer->file->errorString();
            return 0;
        }
        transfer->fileBytes += bytes;
        return size * count;
    }
    if (transfer->reply.body.size() + bytes > MaxReplyBytes) {
        transfer->fault = QStringLiteral("Reply larger than %1 bytes").arg(MaxReplyBytes);
        return 0;
    }
    transfer->reply.body.append(data, bytes);
    return size * count;
}

// The bytes of a request that have left this computer: the library counts what it has handed to the system,
// which may still hold megabytes of it in the socket's send queue on a slow line.
qint64 deliveredBytes(CURL *curl, curl_off_t handedOver)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    int queued = 0;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD ||
        ::ioctl(socket, SIOCOUTQ, &queued) != 0)
        return qint64(handedOver);
    return qMax<qint64>(0, qint64(handedOver) - queued);
}

int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sentBytes)
{
    auto *transfer = static_cast<Transfer *>(user);
    if (transfer->cancelled && transfer->cancelled()) {
        transfer->fault = transfer->file ? QStringLiteral("Download cancelled") : QStringLiteral("Request cancelled");
        return 1;
    }
    if (transfer->pace) {
        const QString fault =
            transfer->pace->check(deliveredBytes(transfer->handle, sentBytes), transfer->clock.elapsed());
        if (fault.isEmpty())
            return 0;
        transfer->fault = fault;
        return 1;
    }
    return 0;
}

size_t writeHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response begins (an interim "100 Continue" comes first): keep only the final one's headers.
        transfer->statusLine = line;
        transfer->reply.headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        transfer->reply.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

enum class HttpMethod { Get, Post };

HttpResult perform(const QString &url, HttpMethod method, const QByteArray &contentType, const QByteArray &body,
                   QIODevice *file = nullptr, const std::function<bool()> &cancelled = {})
{
    // curl_easy_init sets libcurl up on first use, under libcurl's own lock (7.84 and later), so requests
    // that start at once on several threads need no set-up of ours.
    Transfer transfer;
    transfer.file = file;
    transfer.cancelled = cancelled;
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        return Outcome::defaultError(QStringLiteral("Could not create an HTTP client"));
    CURL *curl = handle.get();
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    QByteArray trusted;

    curl_slist *rawHeaders = nullptr;
    rawHeaders = curl_slist_append(rawHeaders, "Accept: text/html, */*");
    rawHeaders = curl_slist_append(rawHeaders, "Expect:"); // send the body at once, no 100-continue round
    if (method == HttpMethod::Post)
        rawHeaders = curl_slist_append(rawHeaders, QByteArray("Content-Type: " + contentType).constData());
    std::unique_ptr<curl_slist, SlistDeleter> headers(rawHeaders);

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    // Addresses come from configuration and from replies: only the web's own schemes are ever fetched,
    // never a local file or another protocol that the library happens to speak.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A request cancelled while it looks up its host name returns at once instead of waiting for the lookup
    // (about ten seconds for each name server that does not answer); the lookup's thread ends on its own.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, useSharedTrustStore) == CURLE_OK) {
        // The shared store is the whole trust: the library loads no bundle of its own per connection.
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    } else if (trusted = trustedPem(qEnvironmentVariable("VANTREL_CA_FILE")); !trusted.isEmpty()) {
        curl_blob caBlob{const_cast<char *>(trusted.constData()), size_t(trusted.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &caBlob);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(httpConnectTimeout()));
    if (file) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(MinDownloadBytesPerSecond));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxDownloadBytes));
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(httpStalledTimeout()));
    } else if (method == HttpMethod::Post && !body.isEmpty()) {
        // Neither an overall deadline nor the library's stall check, which would also count the wait for the
        // answer while the platform takes in a large batch: the pace checks both phases on its own.
        transfer.handle = curl;
        transfer.pace.emplace(body.size(), httpStalledTimeout(), httpDeadline());
        transfer.clock.start();
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxReplyBytes));
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(httpStalledTimeout()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(httpDeadline()));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxReplyBytes));
        if (cancelled) {
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        }
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (method == HttpMethod::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        return Outcome::defaultError(!transfer.fault.isEmpty()
                                         ? transfer.fault
                                         : QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The reply is not the resource asked for: an error status, or a redirect that is not followed.
    if (status < 200 || status >= 300)
        return Outcome::defaultError(QString::fromLatin1(transfer.statusLine));
    HttpReply reply = std::move(transfer.reply);
    reply.status = int(status);
    return reply;
}

} // namespace

QByteArray HttpReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpResult httpPostMultipart(const QString &url, const MultipartForm &form, const std::function<bool()> &cancelled)
{
    return perform(url, HttpMethod::Post, form.contentType(), form.body(), nullptr, cancelled);
}

HttpResult httpPostEmptyForm(const QString &url, const std::function<bool()> &cancelled)
{
    return perform(url, HttpMethod::Post, QByteArrayLiteral("application/x-www-form-urlencoded"), {}, nullptr,
                   cancelled);
}

HttpResult httpGet(const QString &url, const std::function<bool()> &cancelled)
{
    return perform(url, HttpMethod::Get, {}, {}, nullptr, cancelled);
}

HttpResult httpDownload(const QString &url, QIODevice &file, const std::function<bool()> &cancelled)
{
    return perform(url, HttpMethod::Get, {}, {}, &file, cancelled);
}

UploadPace::UploadPace(qint64 bodyBytes, int stalledSeconds, int answerSeconds)
    : m_bodyBytes(bodyBytes), m_stalledMs(qint64(qMax(stalledSeconds, 1)) * 1000),
      m_answerMs(qint64(qMax(answerSeconds, 1)) * 1000)
{
}

QString UploadPace::check(qint64 sentBytes, qint64 elapsedMs)
{
    if (sentBytes < m_bodyBytes) {
        if (elapsedMs - m_windowStartMs < m_stalledMs)
            return {};
        const qint64 least = MinUploadBytesPerSecond * (elapsedMs - m_windowStartMs) / 1000;
        if (sentBytes - m_windowStartBytes < least)
            return QStringLiteral("Upload slower than %1 bytes per second for %2 seconds")
                .arg(MinUploadBytesPerSecond)
                .arg(m_stalledMs / 1000);
        m_windowStartMs = elapsedMs;
        m_windowStartBytes = sentBytes;
        return {};
    }
    if (m_sentAtMs < 0)
        m_sentAtMs = elapsedMs;
    if (elapsedMs - m_sentAtMs >= m_answerMs)
        return QStringLiteral("No answer within %1 seconds after the request was sent").arg(m_answerMs / 1000);
    return {};
}

int httpConnectTimeout()
{
    return envSeconds("VANTREL_HTTP_TIMEOUT_SECONDS", 15);
}

int httpStalledTimeout()
{
    return envSeconds("VANTREL_HTTP_TIMEOUT_SECONDS", 30);
}

int httpDeadline()
{
    return envSeconds("VANTREL_HTTP_DEADLINE_SECONDS", 60);
}
