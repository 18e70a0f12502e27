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

#include <algorithm>

namespace
{

constexpr quint16 DefaultNoticePort = 9613;

// What the channel remembers between calls; lives as a child of the client, so it goes with it.
// Once a connection has been up, a drop is followed by new attempts with a growing delay for as long as the
// program runs; every new connection greets again, and the dealer hears of an outage once.
class TNoticeChannelState : public QObject
{
  public:
    explicit TNoticeChannelState(QWebSocket *client) : QObject(client), FClient(client)
    {
        FReconnectTimer.setSingleShot(true);
        connect(&FReconnectTimer, &QTimer::timeout, this, &TNoticeChannelState::Reconnect);
        connect(client, &QWebSocket::connected, this, [this] {
            FReportFailure = false;
            FArmed = true;
            FAttempt = 0;
            FOutageReported = false;
            FReconnectTimer.stop();
            for (FPendingHellos = std::max(FPendingHellos, 1); FPendingHellos > 0; --FPendingHellos)
                SendHello();
        });
        connect(client, &QWebSocket::disconnected, this, [this] { ScheduleReconnect(); });
        connect(client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    if (FClient->state() == QAbstractSocket::ConnectedState)
                        return; // trouble on an open connection is not a failure to connect
                    FPendingHellos = 0;
                    // A refused upgrade leaves the socket connecting for as long as the peer keeps it open;
                    // dropped now, the next call connects anew instead of waiting on it for good.
                    FClient->abort();
                    // The next attempt is planned before any message waits for the dealer.
                    ScheduleReconnect();
                    if (std::exchange(FReportFailure, false)) {
                        FOutageReported = FArmed;
                        ShowDefaultError(FClient->errorString());
                    } else if (FArmed && !std::exchange(FOutageReported, true)) {
                        ReportOutage();
                    }
                });
    }

    void Connect()
    {
        FClient->disconnect(WebSocketTextHandler);
        QObject::connect(FClient, &QWebSocket::textMessageReceived, WebSocketTextHandler,
                         &TWebSocketTextDataReceiced::ClientTextDataReceived);
        switch (FClient->state()) {
        case QAbstractSocket::ConnectedState: SendHello(); return;
        case QAbstractSocket::UnconnectedState: FClient->open(NoticeChannelUrl()); break;
        default: // still connecting: the hello follows the connection
            break;
        }
        ++FPendingHellos;
        FReportFailure = true;
    }

    // A close the program asks for: no new attempts until a connection is made again.
    void Close()
    {
        FArmed = false;
        FReconnectTimer.stop();
        FClient->close();
    }

  private:
    void SendHello()
    {
        FClient->sendTextMessage(NoticeHello(NoticeUserId(QDateTime::currentDateTime()), GlobalCustNo));
    }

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
        case QAbstractSocket::UnconnectedState: FClient->open(NoticeChannelUrl()); break;
        case QAbstractSocket::ConnectedState: break;
        default: ScheduleReconnect(); break; // still closing or connecting: look again later
        }
    }

    void ReportOutage()
    {
        MessageBox(VisibleMainForm(),
                   QStringLiteral("新订单提醒的连接已断开，程序会自动重新连接，恢复前收不到新订单提醒。"),
                   QStringLiteral("提示"), MB_OK | MB_ICONWARNING);
    }

    QWebSocket *FClient;
    QTimer FReconnectTimer;
    int FPendingHellos = 0;
    bool FReportFailure = false;
    bool FArmed = false;          // a connection has been up: drops are answered with new attempts
    int FAttempt = 0;             // attempts since the last connection
    bool FOutageReported = false; // the dealer has heard of the current outage
};

QPointer<TNoticeChannelState> &ChannelState()
{
    static QPointer<TNoticeChannelState> state;
    return state;
}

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

void ConnectNoticeWebSocket()
{
    if (!WebSocketClient)
        return;
    QPointer<TNoticeChannelState> &state = ChannelState();
    if (!state || state->parent() != WebSocketClient)
        state = new TNoticeChannelState(WebSocketClient);
    state->Connect();
}

void CloseNoticeWebSocket()
{
    if (ChannelState() && ChannelState()->parent() == WebSocketClient)
        ChannelState()->Close();
    else if (WebSocketClient)
        WebSocketClient->close();
}

int NoticeReconnectDelayMs(int attempt)
{
    constexpr int firstMs = 2000;
    constexpr int lastMs = 180000;
    return attempt >= 7 ? lastMs : std::min(firstMs << std::max(attempt, 0), lastMs);
}
