#include "shell/uNoticeChannel.h"

#include "platform/vcl/Abort.h"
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
#include <QWebSocket>

namespace
{

constexpr quint16 DefaultNoticePort = 9613;

// What the channel remembers between calls; lives as a child of the client, so it goes with it.
class TNoticeChannelState : public QObject
{
  public:
    explicit TNoticeChannelState(QWebSocket *client) : QObject(client), FClient(client)
    {
        connect(client, &QWebSocket::connected, this, [this] {
            FReportFailure = false;
            for (; FPendingHellos > 0; --FPendingHellos)
                SendHello();
        });
        connect(client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    if (FClient->state() == QAbstractSocket::ConnectedState)
                        return; // trouble on an open connection is not a failure to connect
                    FPendingHellos = 0;
                    // A refused upgrade leaves the socket connecting for as long as the peer keeps it open;
                    // dropped now, the next call connects anew instead of waiting on it for good.
                    FClient->abort();
                    if (std::exchange(FReportFailure, false))
                        ShowDefaultError(FClient->errorString());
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

  private:
    void SendHello()
    {
        FClient->sendTextMessage(NoticeHello(NoticeUserId(QDateTime::currentDateTime()), GlobalCustNo));
    }

    QWebSocket *FClient;
    int FPendingHellos = 0;
    bool FReportFailure = false;
};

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
    static QPointer<TNoticeChannelState> state;
    if (!state || state->parent() != WebSocketClient)
        state = new TNoticeChannelState(WebSocketClient);
    state->Connect();
}
