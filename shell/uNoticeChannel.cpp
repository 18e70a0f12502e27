#include "shell/uNoticeChannel.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Thread.h"
#include "shell/JsLiteral.h"
#include "shell/uPublicFunction.h"
#include "shell/uWebSocketTextHandler.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QWebSocket>
#include <QWidget>

#include <algorithm>

namespace
{

constexpr quint16 DefaultNoticePort = 9613;

TNoticeChannelTimings &Timings()
{
    static TNoticeChannelTimings timings;
    return timings;
}

} // namespace

// What the channel remembers between calls; lives as a child of the client, so it goes with it.
// From the first call on, a failed attempt or a drop is followed by new attempts with a growing delay for as
// long as the program runs (a program started before the network is up still hears of orders once it is);
// every new connection greets again, and the dealer hears of an outage once. A connection whose peer has gone
// without a word (a half-open connection after a network change) looks open for ever, so an open connection
// is pinged, and one whose pong does not come in time is dropped and made anew.
class TNoticeChannelState : public QObject
{
  public:
    // The customer the hello names: every new connection of the channel says hello again.
    QString FCustNo;
    // The window its messages show over while it is on screen.
    QPointer<QWidget> FWindow;

    explicit TNoticeChannelState(QWebSocket *client) : QObject(client), FClient(client)
    {
        FReconnectTimer.setSingleShot(true);
        FPongTimer.setSingleShot(true);
        FOpenTimer.setSingleShot(true);
        connect(&FReconnectTimer, &QTimer::timeout, this, &TNoticeChannelState::Reconnect);
        connect(&FPingTimer, &QTimer::timeout, this, &TNoticeChannelState::Ping);
        connect(&FPongTimer, &QTimer::timeout, this, &TNoticeChannelState::PongMissing);
        // A peer that takes the connection but never answers the upgrade would keep it connecting for good.
        connect(&FOpenTimer, &QTimer::timeout, this, [this] {
            if (FClient->state() != QAbstractSocket::ConnectedState)
                AttemptFailed(QStringLiteral("Socket operation timed out"));
        });
        connect(client, &QWebSocket::pong, this, [this] { FPongTimer.stop(); });
        connect(client, &QWebSocket::connected, this, [this] {
            FReportFailure = false;
            FArmed = true;
            FAttempt = 0;
            FOutageReported = false;
            FReconnectTimer.stop();
            FOpenTimer.stop();
            FPingTimer.start(Timings().PingIntervalMs);
            for (FPendingHellos = std::max(FPendingHellos, 1); FPendingHellos > 0; --FPendingHellos)
                SendHello();
        });
        connect(client, &QWebSocket::disconnected, this, [this] {
            FPingTimer.stop();
            FPongTimer.stop();
            ScheduleReconnect();
        });
        connect(client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    if (FClient->state() == QAbstractSocket::ConnectedState)
                        return; // trouble on an open connection is not a failure to connect
                    AttemptFailed(FClient->errorString());
                });
    }

    void Connect()
    {
        FArmed = true;
        switch (FClient->state()) {
        case QAbstractSocket::ConnectedState: SendHello(); return;
        case QAbstractSocket::UnconnectedState:
            FReconnectTimer.stop(); // this attempt takes the place of a planned one
            Open();
            break;
        default: // still connecting: the hello follows the connection
            break;
        }
        ++FPendingHellos;
        FReportFailure = true;
    }

    // A close the program asks for: no new attempts until a connection is asked for again.
    void Close()
    {
        FArmed = false;
        FReconnectTimer.stop();
        FPingTimer.stop();
        FPongTimer.stop();
        FOpenTimer.stop();
        FClient->close();
    }

  private:
    void Open()
    {
        FOpenTimer.start(Timings().PongTimeoutMs);
        FClient->open(NoticeChannelUrl());
    }

    void AttemptFailed(const QString &reason)
    {
        FOpenTimer.stop();
        FPendingHellos = 0;
        // A refused upgrade leaves the socket connecting for as long as the peer keeps it open;
        // dropped now, the next call connects anew instead of waiting on it for good.
        FClient->abort();
        // The next attempt is planned before any message waits for the dealer.
        ScheduleReconnect();
        if (std::exchange(FReportFailure, false)) {
            // The dealer has just been told; the attempts that follow stay quiet.
            FOutageReported = true;
            ShowDefaultError(reason);
        } else if (FArmed && !std::exchange(FOutageReported, true)) {
            ReportOutage();
        }
    }

    void SendHello() { FClient->sendTextMessage(NoticeHello(NoticeUserId(QDateTime::currentDateTime()), FCustNo)); }

    void ScheduleReconnect()
    {
        if (!FArmed || FReconnectTimer.isActive())
            return;
        FReconnectTimer.start(NoticeReconnectDelayMs(FAttempt++));
    }

    void Reconnect()
    {
        if (!FArmed)
            return;
        switch (FClient->state()) {
        case QAbstractSocket::UnconnectedState: Open(); break;
        case QAbstractSocket::ConnectedState: break;
        default: ScheduleReconnect(); break; // still closing or connecting: look again later
        }
    }

    void Ping()
    {
        if (FClient->state() != QAbstractSocket::ConnectedState)
            return;
        // The deadline runs from the oldest unanswered ping: a later ping does not push it back.
        if (!FPongTimer.isActive())
            FPongTimer.start(Timings().PongTimeoutMs);
        FClient->ping();
    }

    void PongMissing()
    {
        FPingTimer.stop();
        // A close handshake would wait on the silent peer: the connection is dropped at once instead, and the
        // drop brings the new attempt.
        FClient->abort();
        ScheduleReconnect();
    }

    void ReportOutage()
    {
        ShowMessage(ShownOrNone(FWindow),
                    QStringLiteral("新订单提醒的连接已断开，程序会自动重新连接，恢复前收不到新订单提醒。"),
                    QStringLiteral("提示"), MessageIcon::Warning);
    }

    QWebSocket *FClient;
    QTimer FReconnectTimer;
    QTimer FPingTimer;
    QTimer FPongTimer; // runs while a ping waits for its pong
    QTimer FOpenTimer; // runs while an attempt waits for the upgrade
    int FPendingHellos = 0;
    bool FReportFailure = false;
    bool FArmed = false;          // the channel is wanted: failures and drops are answered with new attempts
    int FAttempt = 0;             // attempts since the last connection
    bool FOutageReported = false; // the dealer has heard of the current outage
};

namespace
{

void PlayOrderAlert(const QString &soundFile)
{
    if (QFileInfo::exists(soundFile)) {
        static QSoundEffect *effect = new QSoundEffect(qApp);
        effect->setSource(QUrl::fromLocalFile(soundFile));
        effect->play();
    }
    QApplication::beep();
}

TOrderAlert &OrderAlertHook()
{
    static TOrderAlert hook;
    return hook;
}

} // namespace

QUrl NoticeChannelUrl()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("VANTREL_NOTICE_PORT").toUInt(&ok);
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QUrl(PlatformBaseUrl()).host());
    url.setPort(ok && port > 0 && port <= 65535 ? int(port) : DefaultNoticePort);
    url.setPath(QStringLiteral("/webSocket"));
    return url;
}

QString NoticeUserId(const QDateTime &localNow)
{
    // Both instants as wall-clock times, so the count is what the two clock readings differ by.
    const QDateTime from(QDate(1970, 1, 1), QTime(8, 0), Qt::UTC);
    const QDateTime to(localNow.date(), localNow.time(), Qt::UTC);
    return QString::number(from.msecsTo(to));
}

QString NoticeHello(const QString &userId, const QString &custNo)
{
    return QStringLiteral("{\"listcode\":\"M0001\",\"userid\":") % JsStringLiteral(userId) %
           QStringLiteral(",\"custno\":") % JsStringLiteral(custNo) % u'}';
}

bool IsNewOrderNotice(const QString &frame)
{
    if (frame.isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(frame.trimmed().toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonValue code = doc.object().value(QLatin1String("listcode"));
    if (code.isString())
        return !code.toString().isEmpty();
    return code.isDouble() || code.isBool(); // a number or a literal still reads as text
}

void OperateReceivedTextDataInMainThread(const QString &frame)
{
    TThread::Synchronize([&] {
        if (!IsNewOrderNotice(frame))
            return;
        const QString soundFile = ProgramFolder() + QStringLiteral("NewOrderTip.wav");
        if (OrderAlertHook())
            OrderAlertHook()(soundFile);
        else
            PlayOrderAlert(soundFile);
    });
}

void SetOrderAlertHook(TOrderAlert hook)
{
    OrderAlertHook() = std::move(hook);
}

TNoticeChannel::TNoticeChannel()
    : FHandler(std::make_unique<TWebSocketTextDataReceiced>()), FClient(std::make_unique<QWebSocket>()),
      FState(new TNoticeChannelState(FClient.get()))
{
    QObject::connect(FClient.get(), &QWebSocket::textMessageReceived, FHandler.get(),
                     &TWebSocketTextDataReceiced::ClientTextDataReceived);
}

TNoticeChannel::~TNoticeChannel() = default;

void TNoticeChannel::Connect(const QString &custNo, QWidget *window)
{
    FState->FCustNo = custNo;
    FState->FWindow = window;
    FState->Connect();
}

void TNoticeChannel::Close()
{
    FState->Close();
}

void SetNoticeChannelTimings(const TNoticeChannelTimings &timings)
{
    Timings() = timings;
}

int NoticeReconnectDelayMs(int attempt)
{
    const qint64 firstMs = std::max(Timings().FirstRetryMs, 1);
    const qint64 longestMs = std::max<qint64>(Timings().LongestRetryMs, firstMs);
    return int(std::min(firstMs << std::clamp(attempt, 0, 32), longestMs));
}
