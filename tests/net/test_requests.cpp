/*
 * Runs the platform's request routines (multipart posts, empty form posts, GET and the JSON
 * envelope checks) against a local simulator session over TLS, then reads back what the simulator
 * recorded and compares method, headers and body byte for byte. Each test starts its own
 * SimSession and sets canned replies per path with setReply before it sends anything. Results are
 * judged through goesOn, outcome and failureText. Each data function feeds rows to the test of the
 * same name, so QFETCH names and types must match its columns. The upload-pace rows call
 * UploadPace directly and use no network.
 */
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/ReplyEnvelope.h"
#include "core/VersionRoutines.h"
#include "platform/base/Exception.h"
#include "platform/net/Http.h"
#include "tests/support/CoreTestSupport.h"
#include "tools/platform-sim/SimServer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

// The platform requests against the simulator, through the real libcurl and TLS.
class TestRequests : public QObject
{
    Q_OBJECT
  private slots:
    void multipartBody_data();
    void multipartBody();
    void emptyFormPost();
    void replyEncoding_data();
    void replyEncoding();
    void emptyUrlStopsWithoutSending();
    void failures_data();
    void failures();
    void uploadPace_data();
    void uploadPace();
    void slowUpload_data();
    void slowUpload();
    void wrongCertificateRefused();
    void extraAuthorityTrustedOnlyWhileNamed();
    void get_data();
    void get();
    void envelopeSuccess_data();
    void envelopeSuccess();
};

using PaceChecks = QList<QPair<qint64, qint64>>;

namespace
{

// The multipart line ending, used to rebuild the expected body exactly as it goes over the wire.
const QByteArray CrLf = "\r\n";
// The length 12 is passed explicitly so the embedded NUL does not end the array early; get
// compares these bytes to show a download keeps every byte.
const QByteArray ProgramBytes("\x7f"
                              "ELF\0\x01binary",
                              12); // a download with a NUL in it

// Rebuilds one form-data part as the simulator must receive it: the boundary with its leading
// "--", the disposition naming the field, two headers chosen by utf8, a blank line, the encoded
// value and a closing CRLF. When utf8 is false it expects quoted-printable headers, which matches
// addFormField called without a charset or encoding.
QByteArray part(const QByteArray &boundary, const QByteArray &name, bool utf8, const QByteArray &encoded)
{
    const QByteArray kind = utf8 ? QByteArray("Content-Type: text/plain; charset=UTF-8\r\n"
                                              "Content-Transfer-Encoding: 8bit\r\n")
                                 : QByteArray("Content-Type: text/plain\r\n"
                                              "Content-Transfer-Encoding: quoted-printable\r\n");
    // The bare CrLf after kind ends the part's headers; the value's own trailing CRLF comes before
    // the next boundary line.
    return "--" + boundary + CrLf + "Content-Disposition: form-data; name=\"" + name + "\"" + CrLf + kind + CrLf +
           encoded + CrLf;
}

} // namespace

// Each row gives the field value, whether it is sent as UTF-8/8bit, and the exact bytes expected.
// The quoted-printable rows pin the encoder: "=" becomes "=3D", a trailing space becomes "=20", CR
// and LF are escaped, and each character becomes one byte ("?" when it has no single byte).
void TestRequests::multipartBody_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("encoded");

    const QString chinese = QStringLiteral("演示 汽配=1");
    QTest::newRow("utf-8 chinese, space, equals") << chinese << true << chinese.toUtf8();
    QTest::newRow("utf-8 empty") << QString() << true << QByteArray();
    QTest::newRow("qp plain") << QStringLiteral("user%40a.cn") << false << QByteArray("user%40a.cn");
    QTest::newRow("qp space and equals") << QStringLiteral("a b=c") << false << QByteArray("a b=3Dc");
    QTest::newRow("qp trailing space") << QStringLiteral("ab ") << false << QByteArray("ab=20");
    QTest::newRow("qp chinese is one byte each") << QStringLiteral("汽a\u00e9") << false << QByteArray("?a=E9");
    QTest::newRow("qp line breaks escaped") << QStringLiteral("a\r\nb") << false << QByteArray("a=0D=0Ab");
    // 76 characters fit on one line exactly, so no soft break is inserted.
    QTest::newRow("qp 76 fit one line") << QString(76, u'x') << false << QByteArray(76, 'x');
    // 77 characters: 75 plus the soft-break "=" make a 76-character line, and the remaining 2 go
    // on the next line.
    QTest::newRow("qp 77 soft break") << QString(77, u'x') << false
                                      << QByteArray(75, 'x') + "=\r\n" + QByteArray(2, 'x');
    // Each "=" encodes to 3 bytes. 25 escapes fill 75 characters plus the break's "=", so the 26th
    // escape starts a new line rather than being split; 5 are left for the second line.
    QTest::newRow("qp escapes never split")
        << QString(30, u'=') << false << QByteArray("=3D").repeated(25) + "=\r\n" + QByteArray("=3D").repeated(5);
    // Of the two blanks, only the first is escaped; the one directly before "b" stays literal.
    QTest::newRow("qp blank run") << QStringLiteral("a  b") << false << QByteArray("a=20 b");
    // After 74 x's the space would end the line just before the soft break, so the break comes
    // first and the space starts the next line.
    QTest::newRow("qp blank before soft break")
        << QString(74, u'x') + QStringLiteral(" yz") << false << QByteArray(74, 'x') + "=\r\n yz";
}

void TestRequests::multipartBody()
{
    QFETCH(QString, value);
    QFETCH(bool, utf8);
    QFETCH(QByteArray, encoded);
    // A fresh simulator per row, so the recorded requests hold only this row's post.
    SimSession sim;
    QVERIFY(sim.started());

    auto form = std::make_unique<MultipartForm>();
    if (utf8)
        form->addFormField(QStringLiteral("data"), value, QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    else
        form->addFormField(QStringLiteral("data"), value);
    // A second field that is always UTF-8, so every body mixes both kinds and the order of the
    // parts is checked too.
    form->addFormField(QStringLiteral("operator"), QStringLiteral("张三"), QStringLiteral("UTF-8"),
                       QStringLiteral("8bit"));
    // The boundary is read before the form is handed over with std::move.
    const QByteArray boundary = form->boundary();
    // The expected body is rebuilt from this boundary, so only its prefix is fixed here.
    QVERIFY(boundary.startsWith("--------"));

    const RequestReply response =
        postMultipartForm(sim.url(QStringLiteral("uploadtool/cust/loginSubmit")), std::move(form));
    QVERIFY2(response.goesOn(), qPrintable(failureText(response)));
    QVERIFY(response->contains("\"custno\":\"C0001\""));

    const QList<SimRequest> received = sim->requests(QStringLiteral("uploadtool/cust/loginSubmit"));
    QCOMPARE(received.size(), 1);
    const SimRequest &request = received.first();
    QCOMPARE(request.method, QByteArray("POST"));
    // The header must name the same boundary that separates the parts in the body.
    QCOMPARE(request.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    // The expected body is the data part, then the operator part, then the closing boundary with
    // its trailing "--" and CRLF. Any change in header order or line endings in the form fails
    // this comparison.
    const QByteArray expected = part(boundary, "data", utf8, encoded) +
                                part(boundary, "operator", true, QStringLiteral("张三").toUtf8()) + "--" + boundary +
                                "--" + CrLf;
    QCOMPARE(request.body, expected);
}

void TestRequests::emptyFormPost()
{
    SimSession sim;
    QVERIFY(sim.started());
    const QString path = QStringLiteral("baselist/checkQelShareUpdateVersion");
    // The query string is carried in the address; no form body is given.
    const Result<QByteArray> response = postRequest(sim.url(path) + QStringLiteral("?updatetype=toolVersion"));
    QVERIFY2(response.goesOn(), qPrintable(response.outcome().text()));
    // The reply for this path carries result "0" under data.
    QCOMPARE(QJsonDocument::fromJson(*response)["data"]["result"].toString(), QStringLiteral("0"));

    const QList<SimRequest> received = sim->requests(path);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].method, QByteArray("POST"));
    QCOMPARE(received[0].query, QStringLiteral("updatetype=toolVersion"));
    QCOMPARE(received[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(received[0].header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    // Even with nothing to send, the post declares a zero length and the form-urlencoded type.
    QCOMPARE(received[0].header("Content-Length"), QByteArray("0"));
    QVERIFY(received[0].body.isEmpty());
}

// Columns: the Content-Encoding value the simulator sends, the raw bytes, whether the multipart
// post succeeds, and the expected text. gzip is inflated whatever its case, deflate is passed
// through, and a broken gzip stream fails with the inflater's message.
void TestRequests::replyEncoding_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected"); // the response, or a piece of the error text

    const QByteArray json = QStringLiteral(R"({"success":true,"msg":"已上传"})").toUtf8();
    const QByteArray gzip = gzipBytes(json);
    QTest::newRow("gzip") << QByteArray("gzip") << gzip << true << json;
    QTest::newRow("GZIP any case") << QByteArray("GZIP") << gzip << true << json;
    // These bytes are not a deflate stream; the row shows they come back untouched rather than
    // decoded.
    QTest::newRow("deflate passed through")
        << QByteArray("deflate") << QByteArray("raw\x01") << true << QByteArray("raw\x01");
    QTest::newRow("none") << QByteArray() << json << true << json;
    QTest::newRow("corrupt gzip") << QByteArray("gzip") << QByteArray("not gzip at all") << false
                                  << QByteArray("Decompression error: incorrect header check");
    // Cutting the stream in half gives a gzip header with no complete end.
    QTest::newRow("truncated gzip") << QByteArray("gzip") << gzip.left(gzip.size() / 2) << false
                                    << QByteArray("Decompression error: unexpected end of compressed data");
}

void TestRequests::replyEncoding()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, wire);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);
    SimSession sim;
    QVERIFY(sim.started());
    SimReply reply;
    reply.body = wire;
    // The "none" row sends no header at all rather than an empty one.
    if (!encoding.isEmpty())
        reply.headers.append({QByteArray("Content-Encoding"), encoding});
    sim->setReply(QStringLiteral("uploadtool/parts/batchUploadPartByTool"), reply);

    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("shopno"), QStringLiteral("S0001"), QStringLiteral("UTF-8"),
                       QStringLiteral("8bit"));
    const RequestReply response =
        postMultipartForm(sim.url(QStringLiteral("uploadtool/parts/batchUploadPartByTool")), std::move(form));
    // For the failing rows goesOn is false, so the reply is read only through failureText.
    QCOMPARE(response.goesOn(), ok);
    if (ok) {
        QCOMPARE(*response, expected);
    } else {
        // A reply that does not inflate fails like a request: the default error, its reason the text.
        QCOMPARE(response.outcome().kind(), Outcome::Kind::DefaultError);
        QVERIFY2(failureText(response).contains(QString::fromLatin1(expected)), qPrintable(failureText(response)));
    }

    // The empty-form post inflates nothing: its callers get the bytes as they came.
    const Result<QByteArray> asSent = postRequest(sim.url(QStringLiteral("uploadtool/parts/batchUploadPartByTool")));
    QVERIFY2(asSent.goesOn(), qPrintable(asSent.outcome().text()));
    // This holds for the corrupt rows too: postRequest returns the wire bytes unchanged, so
    // inflating happens only on the multipart path.
    QCOMPARE(*asSent, wire);
}

// An empty address ends both postMultipartForm and postForm with Outcome::stop, and the simulator
// records no request.
void TestRequests::emptyUrlStopsWithoutSending()
{
    SimSession sim;
    QVERIFY(sim.started());
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("username"), QStringLiteral("demo"));
    const RequestReply posted = postMultipartForm(QString(), std::move(form));
    QCOMPARE(posted.outcome(), Outcome::stop()); // silent, and the caller's action ends with it
    QVERIFY(stoppedSilently(posted));
    // The form post of a work function carries the same stop.
    const RequestReply reply = postForm(QString(), MultipartForm());
    QCOMPARE(reply.outcome(), Outcome::stop());
    // requests() without a path counts every recorded request, so nothing reached the simulator at
    // all.
    QVERIFY(sim->requests().isEmpty());
}

// Each failure kind is run once per routine. An empty errorPiece checks only that some error text
// exists; otherwise the text must match exactly. The gzip bomb row is multipart only, since only
// that routine inflates replies.
void TestRequests::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("multipart");
    QTest::addColumn<QString>("errorPiece");

    for (const bool multipart : {true, false}) {
        const char *routine = multipart ? "PostMultipartForm" : "PostRequest";
        QTest::addRow("%s refused connection", routine) << QStringLiteral("refused") << multipart << QString();
        QTest::addRow("%s no TLS handshake", routine) << QStringLiteral("silent") << multipart << QString();
        QTest::addRow("%s hang", routine) << QStringLiteral("hang") << multipart << QString();
        QTest::addRow("%s HTTP 500", routine)
            << QStringLiteral("500") << multipart << QStringLiteral("HTTP/1.1 500 Internal Server Error");
        QTest::addRow("%s HTTP 404", routine)
            << QStringLiteral("404") << multipart << QStringLiteral("HTTP/1.1 404 Not Found");
        QTest::addRow("%s local file address", routine) << QStringLiteral("file") << multipart << QString();
        // A server that misbehaves holds no request past its deadline and fills no memory past the cap.
        QTest::addRow("%s trickling reply", routine) << QStringLiteral("trickle") << multipart << QString();
        QTest::addRow("%s oversized body", routine) << QStringLiteral("oversized") << multipart << QString();
        QTest::addRow("%s oversized body without length", routine)
            << QStringLiteral("oversized, no length") << multipart
            << QStringLiteral("Reply larger than 67108864 bytes");
    }
    QTest::addRow("PostMultipartForm gzip bomb")
        << QStringLiteral("gzip bomb") << true
        << QStringLiteral("Decompression error: reply larger than 67108864 bytes");
}

// kind selects how the request fails. The final else covers "404" by posting to a path the
// simulator does not serve.
void TestRequests::failures()
{
    QFETCH(QString, kind);
    QFETCH(bool, multipart);
    QFETCH(QString, errorPiece);
    SimSession sim;
    QVERIFY(sim.started());
    // The large replies take the simulator a moment to produce on a busy machine; a pause there must not pass
    // for the stall these rows are not about.
    const bool large = kind.startsWith(QLatin1String("oversized")) || kind == QLatin1String("gzip bomb");
    // 8 s instead of 2 s for the large replies; the elapsed limit checked below widens from 10 s
    // to 20 s to match.
    ShortHttpTimeouts shortTimeouts(large ? 8 : 2);
    // Declared outside the branches so it keeps listening until the request is over.
    QTcpServer silent; // accepts connections and never speaks TLS

    QString url = sim.url(QStringLiteral("uploadtool/cust/loginSubmit"));
    if (kind == QLatin1String("refused")) {
        // Points at the port given by closedLocalPort instead of the simulator.
        url = QStringLiteral("https://127.0.0.1:%1/uploadtool/cust/loginSubmit").arg(closedLocalPort());
    } else if (kind == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        url = QStringLiteral("https://127.0.0.1:%1/uploadtool/cust/loginSubmit").arg(silent.serverPort());
    } else if (kind == QLatin1String("hang")) {
        SimReply hang;
        hang.hang = true;
        sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), hang);
    } else if (kind == QLatin1String("500")) {
        SimReply error;
        error.status = 500;
        // The body claims success, so this row shows that status 500 outweighs a success flag in
        // the body.
        error.body = "{\"success\":true}";
        sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), error);
    } else if (kind == QLatin1String("trickle")) {
        SimReply trickle;
        trickle.body = QByteArray(1000, ' ');
        // The reply is sent slowly; the row passes only if the short time-out ends the request
        // rather than waiting for the whole body.
        trickle.trickleMs = 300;
        sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), trickle);
    } else if (kind.startsWith(QLatin1String("oversized"))) {
        SimReply big;
        // One byte over MaxReplyBytes. The no-length variant drops Content-Length, so the cap must
        // be enforced while reading rather than from the header.
        big.body = QByteArray(MaxReplyBytes + 1, ' ');
        big.noLength = kind.endsWith(QLatin1String("no length"));
        sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), big);
    } else if (kind == QLatin1String("gzip bomb")) {
        SimReply bomb;
        // Compresses to a small body but inflates to 1024 bytes past the cap, so the limit must
        // apply to the inflated size.
        bomb.body = gzipBytes(QByteArray(MaxReplyBytes + 1024, '{'));
        bomb.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), bomb);
    } else if (kind == QLatin1String("file")) {
        // A file-scheme address; the row expects it refused with an error that mentions "file".
        url = QStringLiteral("file:///etc/hostname");
    } else {
        url = sim.url(QStringLiteral("no/such/path"));
    }

    // A failure hands over no reply, never an error page: the default error, told and not a silent stop.
    QElapsedTimer clock;
    clock.start();
    // The lambda picks the routine so that a single RequestReply and one clock cover either call.
    const RequestReply reply = [&] {
        if (!multipart)
            return postRequest(url);
        auto form = std::make_unique<MultipartForm>();
        form->addFormField(QStringLiteral("username"), QStringLiteral("demo"));
        return postMultipartForm(url, std::move(form));
    }();
    QVERIFY(!reply.goesOn());
    QCOMPARE(reply.outcome().kind(), Outcome::Kind::DefaultError);
    const QString err = failureText(reply);
    QVERIFY(!err.isEmpty());
    // Ending inside the limit shows the shortened time-outs, not the default ones, stopped the
    // request.
    QVERIFY2(clock.elapsed() < (large ? 20000 : 10000), "the short time-out did not end the request");
    if (!errorPiece.isEmpty())
        QCOMPARE(err, errorPiece);
    if (kind == QLatin1String("file"))
        QVERIFY2(err.contains(QLatin1String("file")), qPrintable(err));
}

// The limits with the real values: 1 KB/s over each 30 s while sending, 60 s for the answer once sent.
void TestRequests::uploadPace_data()
{
    QTest::addColumn<PaceChecks>("checks"); // bytes sent, milliseconds since the start
    QTest::addColumn<int>("endsAt");        // the check that ends the request; -1: none
    using Checks = PaceChecks;
    // 60000 bytes per 30 s is 2000 B/s, above 1024 B/s in every window, so the request never ends.
    QTest::newRow("a long crawl at 2 KB/s") << Checks{{0, 0}, {60000, 30000}, {120000, 60000}, {360000, 180000}} << -1;
    // 30720 bytes in 30 s is exactly 1024 B/s, so reaching the least counts as enough.
    QTest::newRow("just the least") << Checks{{30720, 30000}, {61440, 60000}} << -1;
    // Between 30 s and 60 s only 90000 - 61440 = 28560 bytes go out, about 952 B/s, so the check
    // at index 2 ends it. The check at 45 s does not, since its window is not complete yet.
    QTest::newRow("a stalled time below 1 KB/s") << Checks{{61440, 30000}, {61440, 45000}, {90000, 60000}} << 2;
    // Nothing sent by 29999 ms is still allowed; at 30000 ms the first window closes empty, so the
    // time spent connecting counts against the pace.
    QTest::newRow("nothing sent, connecting counts") << Checks{{0, 29999}, {0, 30000}} << 1;
    // All 1000000 bytes are out at 1000 ms; 60999 ms is 59999 ms later, still inside the answer's
    // minute.
    QTest::newRow("sent, answer within a minute") << Checks{{1000000, 1000}, {1000000, 60999}} << -1;
    // 61000 ms is exactly 60000 ms after sending ended, so the answer limit is reached and the
    // request ends.
    QTest::newRow("sent, no answer for a minute") << Checks{{1000000, 1000}, {1000000, 61000}} << 1;
    // Sending finishes at 300000 ms; 359000 ms is 59 s later, while 360000 ms reaches 60 s and
    // ends the request at index 3.
    QTest::newRow("the answer's minute runs from the end of sending")
        << Checks{{500000, 200000}, {1000000, 300000}, {1000000, 359000}, {1000000, 360000}} << 3;
}

void TestRequests::uploadPace()
{
    QFETCH(PaceChecks, checks);
    QFETCH(int, endsAt);
    // The arguments match the rows: a 1000000-byte body, 30 s windows and 60 s for the answer.
    UploadPace pace(1000000, 30, 60);
    int ended = -1;
    // Stops at the first check that returns a reason; later checks are never called.
    for (int i = 0; i < checks.size() && ended < 0; ++i)
        if (!pace.check(checks.at(i).first, checks.at(i).second).isEmpty())
            ended = i;
    QCOMPARE(ended, endsAt);
}

// A large batch over a slow line takes longer than any fixed deadline: while its body goes out it only has to
// keep moving, and once it is out the answer has a limit of its own.
void TestRequests::slowUpload_data()
{
    QTest::addColumn<qint64>("bytesPerSecond"); // how fast the platform takes the body in; 0: at once
    QTest::addColumn<qint64>("stopAfter");      // the link dies after that many bytes; -1: it does not
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("error"); // empty: the upload succeeds
    // 16 MiB taken in at 4 MiB/s takes about 4 s, past the 2 s answer limit, yet it must succeed
    // because the body keeps moving.
    QTest::newRow("slow but moving, past the deadline") << qint64(4 * 1024 * 1024) << qint64(-1) << true << QString();
    // The link stops after 256 KiB, so the pace check with the shortened 1 s window must end the
    // upload.
    QTest::newRow("stalls while sending") << qint64(0) << qint64(256 * 1024) << true
                                          << QStringLiteral("Upload slower than 1024 bytes per second for 1 seconds");
    // A 1 KiB body goes out at once and the reply hangs, so the 2 s answer limit must end it.
    QTest::newRow("sent, answer never comes")
        << qint64(0) << qint64(-1) << false << QStringLiteral("No answer within 2 seconds after the request was sent");
}

void TestRequests::slowUpload()
{
    QFETCH(qint64, bytesPerSecond);
    QFETCH(qint64, stopAfter);
    QFETCH(bool, answers);
    QFETCH(QString, error);
    SimSession sim;
    QVERIFY(sim.started());
    // A 1 s pace window and a 2 s answer limit, matching the seconds named in the expected texts.
    const ShortHttpTimeouts shortTimeouts(1, 2);
    sim->setReceivePace(bytesPerSecond, stopAfter);
    SimReply hang;
    hang.hang = true;
    if (!answers)
        sim->setReply(QStringLiteral("uploadtool/parts/batchUploadPartByTool"), hang);
    // Bigger than what the system's buffers take in before the platform reads it.
    const qsizetype bodyBytes = answers ? 16 * 1024 * 1024 : 1024;
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("data"), QString(bodyBytes, u'x'), QStringLiteral("UTF-8"),
                       QStringLiteral("8bit"));
    QElapsedTimer clock;
    clock.start();
    const RequestReply response =
        postMultipartForm(sim.url(QStringLiteral("uploadtool/parts/batchUploadPartByTool")), std::move(form));
    const qint64 elapsed = clock.elapsed();
    const bool ok = response.goesOn();
    // Compared exactly; failureText is empty on success.
    QCOMPARE(failureText(response), error);
    QCOMPARE(ok, error.isEmpty());
    QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
    if (ok) {
        // Without this, a fast machine could pass the success row without the deadline ever
        // mattering.
        QVERIFY2(elapsed > 2000, "the body went out faster than the deadline: the test shows nothing");
        QVERIFY(response->contains("\"keyno\""));
        QCOMPARE(sim->requests(QStringLiteral("uploadtool/parts/batchUploadPartByTool")).size(), 1);
        // The recorded body is larger than the field value because the multipart framing adds
        // boundaries and headers.
        QVERIFY(sim->requests().first().body.size() > bodyBytes);
    } else if (!answers) {
        // The hang must last the full 2 s answer limit before the request fails.
        QVERIFY(elapsed >= 2000);
    }
}

// Sessions built with true present a certificate the client refuses: both routines fail with the
// default error and no request is recorded.
void TestRequests::wrongCertificateRefused()
{
    SimSession sim(true);
    QVERIFY(sim.started());
    const Result<QByteArray> asked = postRequest(sim.url(QStringLiteral("baselist/checkQelShareUpdateVersion")));
    QCOMPARE(asked.outcome().kind(), Outcome::Kind::DefaultError);
    QVERIFY(!asked.outcome().text().isEmpty());
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("username"), QStringLiteral("demo"));
    const RequestReply posted =
        postMultipartForm(sim.url(QStringLiteral("uploadtool/cust/loginSubmit")), std::move(form));
    QCOMPARE(posted.outcome().kind(), Outcome::Kind::DefaultError);
    QVERIFY(!failureText(posted).isEmpty());
    QVERIFY(sim->requests().isEmpty()); // nothing reached the server with the untrusted certificate
}

void TestRequests::extraAuthorityTrustedOnlyWhileNamed()
{
    // The trusted store is built once and shared, yet it always follows the configuration: without the test
    // CA named, the simulator's certificate is refused like any unknown one.
    SimSession sim;
    QVERIFY(sim.started());
    // Saved so it can be restored after the request made without it.
    const QByteArray caFile = qgetenv("VANTREL_CA_FILE");
    const QString url = sim.url(QStringLiteral("baselist/checkQelShareUpdateVersion"));
    const Result<QByteArray> trusted = postRequest(url);
    QVERIFY2(trusted.goesOn(), qPrintable(trusted.outcome().text()));
    qunsetenv("VANTREL_CA_FILE");
    const Result<QByteArray> trustedWithout = postRequest(url);
    // Restored before any check, so a failing check cannot leave the variable unset for later
    // tests.
    qputenv("VANTREL_CA_FILE", caFile);
    QVERIFY(!trustedWithout.goesOn());
    QVERIFY2(trustedWithout.outcome().text().contains(QLatin1String("certificate")),
             qPrintable(trustedWithout.outcome().text()));
    const Result<QByteArray> trustedAgain = postRequest(url);
    QVERIFY2(trustedAgain.goesOn(), qPrintable(trustedAgain.outcome().text()));
    // Only the two trusted posts were recorded; the refused one stopped before it reached the
    // server.
    QCOMPARE(sim->requests().size(), 2);
}

void TestRequests::get_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("encoding");

    QTest::newRow("update file") << QStringLiteral("updateserver/ToolUpdateFile/VantrelToolUpdate") << true
                                 << ProgramBytes << QByteArray();
    QTest::newRow("missing file") << QStringLiteral("updateserver/ToolUpdateFile/none") << false << QByteArray()
                                  << QByteArray();
    // Content decoding stays with the caller: the bytes arrive as sent.
    QTest::newRow("gzip kept") << QStringLiteral("zipped") << true << gzipBytes("packed") << QByteArray("gzip");
}

void TestRequests::get()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, encoding);
    SimSession sim;
    QVERIFY(sim.started());
    // Both canned answers are set up for every row; each row fetches only its own path.
    sim->setUpdateFile(QStringLiteral("VantrelToolUpdate"), ProgramBytes);
    SimReply zipped;
    zipped.body = "packed";
    zipped.gzip = true;
    sim->setReply(QStringLiteral("zipped"), zipped);

    const HttpResult reply = httpGet(sim.url(path));
    QCOMPARE(reply.goesOn(), ok);
    if (ok) {
        QCOMPARE(reply->status, 200);
        QCOMPARE(reply->body, body);
        // Looked up with a lowercase name; rows that expect no encoding compare against an empty
        // value.
        QCOMPARE(reply->header("content-encoding"), encoding);
    } else {
        // A missing file fails with the 404 status line as the error text.
        QCOMPARE(reply.outcome(), Outcome::defaultError(QStringLiteral("HTTP/1.1 404 Not Found")));
    }
    // value(0) returns a default request when none was recorded, whose empty method fails the
    // comparison, so each row proves that one GET arrived.
    QCOMPARE(sim->requests(path).value(0).method, QByteArray("GET"));
}

// The strict check accepts only the literal true. The text check also accepts the string "true",
// but not "TRUE", null, 1 or a missing field.
void TestRequests::envelopeSuccess_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("text");

    QTest::newRow("literal true") << QByteArray(R"({"success":true})") << true << true;
    QTest::newRow("string true") << QByteArray(R"({"success":"true"})") << false << true;
    QTest::newRow("literal false") << QByteArray(R"({"success":false})") << false << false;
    QTest::newRow("string TRUE") << QByteArray(R"({"success":"TRUE"})") << false << false;
    QTest::newRow("missing") << QByteArray(R"({"msg":"x"})") << false << false;
    QTest::newRow("null") << QByteArray(R"({"success":null})") << false << false;
    QTest::newRow("number 1") << QByteArray(R"({"success":1})") << false << false;
}

void TestRequests::envelopeSuccess()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, strict);
    QFETCH(bool, text);
    const QJsonObject envelope = QJsonDocument::fromJson(json).object();
    QCOMPARE(isEnvelopeSuccess(envelope), strict);
    QCOMPARE(isEnvelopeSuccessText(envelope), text);
}

// Builds a main that runs the tests with no GUI application object.
QTEST_GUILESS_MAIN(TestRequests)
#include "test_requests.moc"
