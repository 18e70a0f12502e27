#include "gui/NewOrderConnection.h"

#include "gui/NewOrderChannel.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"

#include <QWebSocket>

#include <algorithm>
#include <utility>

NewOrderConnection::NewOrderConnection(QWebSocket *client) : QObject(client), FClient(client)
{
    FReconnectTimer.setSingleShot(true);
    FPongTimer.setSingleShot(true);
    FOpenTimer.setSingleShot(true);
    connect(&FReconnectTimer, &QTimer::timeout, this, &NewOrderConnection::Reconnect);
    connect(&FPingTimer, &QTimer::timeout, this, &NewOrderConnection::Ping);
    connect(&FPongTimer, &QTimer::timeout, this, &NewOrderConnection::PongMissing);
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
        FPingTimer.start(FTimings.PingIntervalMs);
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

void NewOrderConnection::Connect()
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

void NewOrderConnection::Close()
{
    FArmed = false;
    FReconnectTimer.stop();
    FPingTimer.stop();
    FPongTimer.stop();
    FOpenTimer.stop();
    FClient->close();
}

void NewOrderConnection::Open()
{
    FOpenTimer.start(FTimings.PongTimeoutMs);
    FClient->open(NoticeChannelUrl());
}

void NewOrderConnection::AttemptFailed(const QString &reason)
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

void NewOrderConnection::SendHello()
{
    FClient->sendTextMessage(NoticeHello(NoticeUserId(QDateTime::currentDateTime()), FCustNo));
}

void NewOrderConnection::ScheduleReconnect()
{
    if (!FArmed || FReconnectTimer.isActive())
        return;
    FReconnectTimer.start(NoticeReconnectDelayMs(FAttempt++, FTimings));
}

void NewOrderConnection::Reconnect()
{
    if (!FArmed)
        return;
    switch (FClient->state()) {
    case QAbstractSocket::UnconnectedState: Open(); break;
    case QAbstractSocket::ConnectedState: break;
    default: ScheduleReconnect(); break; // still closing or connecting: look again later
    }
}

void NewOrderConnection::Ping()
{
    if (FClient->state() != QAbstractSocket::ConnectedState)
        return;
    // The deadline runs from the oldest unanswered ping: a later ping does not push it back.
    if (!FPongTimer.isActive())
        FPongTimer.start(FTimings.PongTimeoutMs);
    FClient->ping();
}

void NewOrderConnection::PongMissing()
{
    FPingTimer.stop();
    // A close handshake would wait on the silent peer: the connection is dropped at once instead, and the
    // drop brings the new attempt.
    FClient->abort();
    ScheduleReconnect();
}

void NewOrderConnection::ReportOutage()
{
    ShowMessage(ShownOrNone(FWindow),
                QStringLiteral("新订单提醒的连接已断开，程序会自动重新连接，恢复前收不到新订单提醒。"),
                QStringLiteral("提示"), MessageIcon::Warning);
}

int NoticeReconnectDelayMs(int attempt, const NewOrderChannelTimings &timings)
{
    const qint64 firstMs = std::max(timings.FirstRetryMs, 1);
    const qint64 longestMs = std::max<qint64>(timings.LongestRetryMs, firstMs);
    return int(std::min(firstMs << std::clamp(attempt, 0, 32), longestMs));
}
