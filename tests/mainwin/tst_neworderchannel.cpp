/*
 * Drives the order-notice channel against a simulated WebSocket server and checks what the dealer
 * gets: a hello frame on each connect, an alert sound for each frame with a list code, one message
 * box per failure, and quiet reconnection after drops, restarts and silent peers. One
 * NewOrderChannel lives across all cases, which run in declaration order, so cases that close the
 * channel, stop the server or move the notice port put them back before they end. Alerts are
 * gathered through the order-alert callback and message boxes through a recorder, and init empties
 * both so each case counts from zero.
 */
#include "gui/NewOrderChannel.h"
#include "gui/OrderMessageHandler.h"
#include "platform/widgets/Dialogs.h"
#include "tests/mainwin/OrderChannelSetup.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QWebSocket>

// Shortens the channel's waits while it lives.
struct ShortNoticeWaits {
    // Channel whose timings are swapped; it must outlive this object, since the destructor calls
    // back into it.
    NewOrderChannel &noticeChannel;
    const NewOrderChannelTimings shortTimings;
    // The default timings serve the reconnection and ping cases; the failed-connection case passes
    // its own.
    explicit ShortNoticeWaits(NewOrderChannel &channel, const NewOrderChannelTimings &timings = {100, 400, 100, 300})
        : noticeChannel(channel), shortTimings(timings)
    {
        // The shortened timings apply from here on, so a connection opened before this keeps any
        // waits it already started with.
        noticeChannel.setTimings(shortTimings);
    }
    // An empty NewOrderChannelTimings returns the channel to its normal waits, so later cases are
    // not run with shortened ones.
    ~ShortNoticeWaits() { noticeChannel.setTimings({}); }
};

// The signed-in customer that every hello names.
const QString CustNo = QStringLiteral("C10086");

class TestNewOrderChannel : public QObject
{
    Q_OBJECT

    OrderChannelSim m_channel;
    // Program folder handed to useOrderChannel; the alert's sound file is expected inside it.
    QTemporaryDir m_programFolder;
    QStringList m_alerts; // sound file of each announcement
    std::unique_ptr<MessageBoxRecorder> m_recorder;
    std::unique_ptr<NewOrderChannel> m_notice; // the program's one channel, kept across the cases

    // Counts frames before connecting, so it works whether or not the channel is already open:
    // each connect call must add exactly one hello, even on an open connection.
    void connectAndWaitForHello()
    {
        const qsizetype before = m_channel.received().size();
        m_notice->connect(CustNo);
        QTRY_COMPARE(m_channel.received().size(), before + 1);
    }

  private slots:
    void initTestCase()
    {
        // The first case checks that the notice address then names the simulator's port.
        QVERIFY(useOrderChannel(m_channel, m_programFolder));
        m_notice = std::make_unique<NewOrderChannel>();
        m_notice->setOrderAlert([this](const QString &soundFile) { m_alerts.append(soundFile); });
        m_recorder = std::make_unique<MessageBoxRecorder>(MessageAnswer::Ok);
    }

    void cleanupTestCase()
    {
        // The channel is destroyed while the recorder is still in place.
        m_notice.reset();
        m_recorder.reset();
    }

    void init()
    {
        m_alerts.clear();
        m_recorder->clear();
    }

    void addressIsThePlatformsHostOnTheNoticePort()
    {
        QCOMPARE(noticeChannelUrl().toString(), QStringLiteral("ws://127.0.0.1:%1/webSocket").arg(m_channel.port()));
        // With the variable unset the port falls back to 9613; it is set again at once because
        // every later case connects through it.
        qunsetenv("VANTREL_NOTICE_PORT");
        QCOMPARE(noticeChannelUrl().port(), 9613);
        qputenv("VANTREL_NOTICE_PORT", QByteArray::number(m_channel.port()));
    }

    void userIdCountsWallClockMilliseconds_data()
    {
        QTest::addColumn<QDateTime>("localNow");
        QTest::addColumn<QString>("userId");
        // The count runs as if the clock were UTC+8: 1970-01-01 08:00 gives 0, and a day and a
        // millisecond later gives 86400000 + 1 = 86400001.
        QTest::newRow("reference instant") << QDateTime(QDate(1970, 1, 1), QTime(8, 0)) << QStringLiteral("0");
        QTest::newRow("one day and a millisecond later")
            << QDateTime(QDate(1970, 1, 2), QTime(8, 0, 0, 1)) << QStringLiteral("86400001");
        // The same wall-clock reading in any time zone gives the same count: Unix time when the clock is UTC+8.
        QTest::newRow("2024-05-01 12:00:00.250")
            << QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 250), QTimeZone("UTC+08:00"))
            << QString::number(QDateTime(QDate(2024, 5, 1), QTime(4, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch());
    }

    void userIdCountsWallClockMilliseconds()
    {
        QFETCH(QDateTime, localNow);
        QFETCH(QString, userId);
        QCOMPARE(noticeUserId(localNow), userId);
    }

    void helloIsExactAndRepeatedOnTheOpenConnection()
    {
        m_channel.clearReceived();
        // Two connects on the open connection must give two hellos over a single connection.
        connectAndWaitForHello();
        connectAndWaitForHello();
        QCOMPARE(m_channel.connectionCount(), 1);
        static const QRegularExpression hello(
            QString::fromUtf8(R"re(^\{"listcode":"M0001","userid":"(\d+)","custno":"C10086"\}$)re"));
        // Each hello must match the exact JSON layout, and its userid must lie within a minute of
        // one computed now the same way.
        for (const QString &frame : m_channel.received()) {
            const QRegularExpressionMatch match = hello.match(frame);
            QVERIFY2(match.hasMatch(), qPrintable(frame));
            const qint64 now = noticeUserId(QDateTime::currentDateTime()).toLongLong();
            QVERIFY(qAbs(now - match.captured(1).toLongLong()) < 60000);
        }
        QVERIFY(m_recorder->calls().isEmpty());
    }

    void helloKeepsAnOddCustomerNumberInsideItsString()
    {
        // The quote and backslash in the customer number come out escaped, so they stay inside the
        // custno string rather than ending it.
        QCOMPARE(noticeHello(QStringLiteral("5"), QStringLiteral("a\"b\\c")),
                 QStringLiteral("{\"listcode\":\"M0001\",\"userid\":\"5\",\"custno\":\"a\\\"b\\\\c\"}"));
    }

    void frameAnnouncesAnOrderOnlyWithAListCode_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("announced");
        // Any non-empty list code counts, M0002 as well as M0001; whitespace around the JSON is
        // allowed, but an array, a missing or empty list code, or non-JSON text is not announced.
        QTest::newRow("list code M0001") << QStringLiteral("{\"listcode\":\"M0001\",\"orderno\":\"X1\"}") << true;
        QTest::newRow("surrounded by blanks") << QStringLiteral(" \n{\"listcode\":\"M0002\"}\n") << true;
        QTest::newRow("empty list code") << QStringLiteral("{\"listcode\":\"\"}") << false;
        QTest::newRow("no list code") << QStringLiteral("{\"orderno\":\"X1\"}") << false;
        QTest::newRow("not JSON") << QStringLiteral("hello") << false;
        QTest::newRow("JSON array") << QStringLiteral("[{\"listcode\":\"M0001\"}]") << false;
        QTest::newRow("empty frame") << QString() << false;
    }

    void frameAnnouncesAnOrderOnlyWithAListCode()
    {
        QFETCH(QString, frame);
        QFETCH(bool, announced);
        connectAndWaitForHello();
        // A known order frame follows the one under test, so its arrival shows the first has been handled.
        m_channel.push(frame);
        m_channel.push(QStringLiteral("{\"listcode\":\"M0001\"}"));
        // Waits for the follow-up frame's alert: the total is one when the tested frame is silent
        // and two when it is announced.
        QTRY_COMPARE(m_alerts.size() - (announced ? 1 : 0), 1);
        // The short pause gives a stray extra alert time to show up before the exact count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(m_alerts.size(), announced ? 2 : 1);
        // The first alert always names NewOrderTip.wav in the program folder.
        QCOMPARE(m_alerts.first(), QDir(m_programFolder.path()).filePath(QStringLiteral("NewOrderTip.wav")));
        QVERIFY(m_recorder->calls().isEmpty());
    }

    void frameFromAnotherThreadIsCheckedOnTheGuiThreadBeforeItReturns()
    {
        // checkOrderFrameOnGuiThread is called from a worker thread; the QTRY loop below spins the
        // GUI event loop so the check can run there, and the alert count is read with no further
        // wait once the sender has finished.
        std::unique_ptr<QThread> sender(QThread::create([this] {
            checkOrderFrameOnGuiThread(QStringLiteral("{\"listcode\":\"M0001\"}"),
                                       [this](const QString &soundFile) { m_alerts.append(soundFile); });
        }));
        sender->start();
        QTRY_VERIFY(sender->isFinished());
        QCOMPARE(m_alerts.size(), 1);
    }

    void missingSoundFileLeavesOnlyTheBeep()
    {
        // With no alert callback, handling an order frame must still raise no message box; the
        // callback is put back for the cases that follow.
        m_notice->setOrderAlert({});
        m_notice->handler()->handleTextFrame(QStringLiteral("{\"listcode\":\"M0001\"}"));
        m_notice->setOrderAlert([this](const QString &soundFile) { m_alerts.append(soundFile); });
        QVERIFY(m_recorder->calls().isEmpty());
    }

    void failedConnectionIsReportedOncePerCall_data()
    {
        QTest::addColumn<bool>("upgradeRefused");
        QTest::addColumn<bool>("upgradeAnswered"); // false: the peer takes the connection and stays silent
        QTest::newRow("connection refused") << false << true;
        QTest::newRow("upgrade refused, connection kept open") << true << true;
        QTest::newRow("upgrade never answered") << true << false;
    }

    void failedConnectionIsReportedOncePerCall()
    {
        QFETCH(bool, upgradeRefused);
        QFETCH(bool, upgradeAnswered);
        // The wait for an upgrade is shortened; the new attempts after a failure come after the test.
        const ShortNoticeWaits waits(*m_notice, {20000, 20000, 60000, 500});
        // Closing and waiting for the unconnected state makes the next connect a fresh attempt
        // against the port set below.
        m_notice->close();
        QTRY_COMPARE(m_notice->client()->state(), QAbstractSocket::UnconnectedState);
        // A web server where the channel should be: it answers the upgrade with 404 and keeps the connection.
        QTcpServer webServer;
        int attempts = 0;
        // Counts each accepted TCP connection; answering with 404, or not at all, decides how the
        // WebSocket upgrade fails.
        connect(&webServer, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = webServer.nextPendingConnection()) {
                ++attempts;
                connect(socket, &QTcpSocket::readyRead, socket, [socket, upgradeAnswered] {
                    socket->readAll();
                    if (upgradeAnswered)
                        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                });
            }
        });
        // A local port nothing listens on gives the refused row; the two upgrade rows use the web
        // server's port instead.
        quint16 port = closedLocalPort();
        if (upgradeRefused) {
            QVERIFY(webServer.listen(QHostAddress::LocalHost));
            port = webServer.serverPort();
        }
        qputenv("VANTREL_NOTICE_PORT", QByteArray::number(port));
        // Each connect call brings exactly one error box with the program name as caption, and the
        // 200 ms pause shows that no second box follows it.
        for (int call = 1; call <= 2; ++call) {
            m_notice->connect(CustNo);
            QTRY_COMPARE(m_recorder->calls().size(), call);
            QTest::qWait(200);
            QCOMPARE(m_recorder->calls().size(), call);
            QCOMPARE(m_recorder->calls().last().icon, MessageIcon::Error);
            QCOMPARE(m_recorder->calls().last().caption, QApplication::applicationName());
            if (upgradeRefused)
                QCOMPARE(attempts, call); // every call tries anew
        }
        // Puts the simulator's port back for the later cases.
        qputenv("VANTREL_NOTICE_PORT", QByteArray::number(m_channel.port()));
        // With the channel back, the next call connects and greets.
        const qsizetype hellos = m_channel.received().size();
        m_notice->connect(CustNo);
        QTRY_COMPARE(m_channel.received().size(), hellos + 1);
        // The successful connect adds no box: the count stays at the two failures.
        QCOMPARE(m_recorder->calls().size(), 2);
    }

    // The rows fit a delay of 2000 ms doubled per attempt and capped at 180000 ms: attempt 6 gives
    // 2000 × 64 = 128000, and attempt 7 would give 256000 but is held at 180000.
    void reconnectDelayGrowsToAFewMinutes_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("first attempt") << 0 << 2000;
        QTest::newRow("second") << 1 << 4000;
        QTest::newRow("seventh") << 6 << 128000;
        QTest::newRow("eighth: the longest wait") << 7 << 180000;
        QTest::newRow("much later") << 40 << 180000;
    }

    void reconnectDelayGrowsToAFewMinutes()
    {
        QFETCH(int, attempt);
        QFETCH(int, delayMs);
        QCOMPARE(noticeReconnectDelayMs(attempt), delayMs);
    }

    // After a drop the channel comes back by itself and greets again, so orders sound again; an outage
    // that outlasts the first new attempt is told once, however many attempts it takes.
    void channelComesBackAfterADrop_data()
    {
        QTest::addColumn<bool>("serverRestarts");
        QTest::addColumn<int>("messages");
        QTest::newRow("connection dropped by the server") << false << 0;
        QTest::newRow("server restarted mid-session") << true << 1;
    }

    void channelComesBackAfterADrop()
    {
        QFETCH(bool, serverRestarts);
        QFETCH(int, messages);
        connectAndWaitForHello();
        const quint16 port = m_channel.port();
        const int connections = m_channel.connectionCount();
        const qsizetype hellos = m_channel.received().size();
        if (serverRestarts) {
            // With the server stopped, the first reconnect fails and raises one warning box; the
            // server then restarts on the same port so a later attempt finds it.
            m_channel.stop();
            QTRY_COMPARE_WITH_TIMEOUT(m_recorder->calls().size(), 1, 10000); // the first new attempt failed
            QCOMPARE(m_recorder->calls().first().text,
                     QStringLiteral("新订单提醒的连接已断开，程序会自动重新连接，恢复前收不到新订单提醒。"));
            QCOMPARE(m_recorder->calls().first().icon, MessageIcon::Warning);
            QVERIFY(m_channel.start(port));
        } else {
            // The server keeps running here, so the first new attempt succeeds and no box appears.
            m_channel.dropClients();
        }
        // The long timeout leaves room for the reconnect delay; a single new connection and a
        // single new hello must follow.
        QTRY_COMPARE_WITH_TIMEOUT(m_channel.received().size(), hellos + 1, 20000);
        QCOMPARE(m_channel.connectionCount(), connections + 1);
        QVERIFY(m_channel.received().last().startsWith(QStringLiteral("{\"listcode\":\"M0001\"")));
        m_channel.push(QStringLiteral("{\"listcode\":\"M0001\"}"));
        QTRY_COMPARE(m_alerts.size(), 1);
        QCOMPARE(m_recorder->calls().size(), messages);
    }

    // A program started while the order server is down (started with the computer, before the network is up)
    // tells the dealer once, keeps trying quietly and hears of orders as soon as the server is there.
    void channelDownAtStartUpConnectsWhenItComesUp()
    {
        // The channel starts closed with short waits, and the server is stopped before the first
        // connect, as at start-up with no network.
        m_notice->close();
        QTRY_COMPARE(m_notice->client()->state(), QAbstractSocket::UnconnectedState);
        const ShortNoticeWaits waits(*m_notice);
        const quint16 port = m_channel.port();
        m_channel.stop();
        const qsizetype hellos = m_channel.received().size();
        m_notice->connect(CustNo);
        // The failed first connect raises a single error box.
        QTRY_COMPARE(m_recorder->calls().size(), 1);
        QCOMPARE(m_recorder->calls().first().icon, MessageIcon::Error);
        QTest::qWait(6 * waits.shortTimings.firstRetryMs); // several quiet attempts fail meanwhile
        QVERIFY(m_channel.start(port));
        // Once the server is back, one of the quiet retries connects and greets within a few
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_channel.received().size(), hellos + 1, 5000);
        QVERIFY(m_channel.received().last().startsWith(QStringLiteral("{\"listcode\":\"M0001\"")));
        m_channel.push(QStringLiteral("{\"listcode\":\"M0001\"}"));
        QTRY_COMPARE(m_alerts.size(), 1);
        // Still one box: the failed retries meanwhile raised none.
        QCOMPARE(m_recorder->calls().size(), 1);
    }

    // An open connection answers the pings and is kept; one whose far end has gone silent is replaced by a
    // new connection that greets again, so orders sound again, without a word to the dealer.
    void silentConnectionIsReplaced_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("peer answers the pings") << false;
        QTest::newRow("peer silent, connection still open") << true;
    }

    void silentConnectionIsReplaced()
    {
        QFETCH(bool, silent);
        const ShortNoticeWaits waits(*m_notice);
        m_notice->close();
        QTRY_COMPARE(m_notice->client()->state(), QAbstractSocket::UnconnectedState);
        // Connecting after ShortNoticeWaits is in place is what gives this connection the short
        // ping interval.
        connectAndWaitForHello(); // the short ping interval applies from this connection on
        const int connections = m_channel.connectionCount();
        const qsizetype hellos = m_channel.received().size();
        if (silent) {
            // The connection stays open but the server stops answering pings, so only the missing
            // answer can end it and bring a new connection with a new hello.
            m_channel.silenceClients();
            QTRY_COMPARE_WITH_TIMEOUT(m_channel.received().size(), hellos + 1, 5000);
            QCOMPARE(m_channel.connectionCount(), connections + 1);
        } else {
            // Four full ping-and-answer rounds pass with the same connection and no new hello.
            QTest::qWait(4 * (waits.shortTimings.pingIntervalMs + waits.shortTimings.pongTimeoutMs));
            QCOMPARE(m_channel.connectionCount(), connections);
            QCOMPARE(m_channel.received().size(), hellos);
        }
        // Orders sound in both rows, over the kept or the new connection, with no box shown.
        m_channel.push(QStringLiteral("{\"listcode\":\"M0001\"}"));
        QTRY_COMPARE(m_alerts.size(), 1);
        QVERIFY(m_recorder->calls().isEmpty());
    }
};

VANTREL_TEST_MAIN(TestNewOrderChannel)
#include "tst_neworderchannel.moc"
