#include "gui/NewOrderConnection.h"

#include "gui/NewOrderChannel.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"

#include <QWebSocket>

#include <algorithm>
#include <utility>

NewOrderConnection::NewOrderConnection(QWebSocket *client) : QObject(client), m_client(client)
{
    m_reconnectTimer.setSingleShot(true);
    m_pongTimer.setSingleShot(true);
    m_openTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &NewOrderConnection::reconnect);
    connect(&m_pingTimer, &QTimer::timeout, this, &NewOrderConnection::ping);
    connect(&m_pongTimer, &QTimer::timeout, this, &NewOrderConnection::pongMissing);
    // A peer that takes the connection but never answers the upgrade would keep it connecting for good.
    connect(&m_openTimer, &QTimer::timeout, this, [this] {
        if (m_client->state() != QAbstractSocket::ConnectedState)
            attemptFailed(QStringLiteral("Socket operation timed out"));
    });
    connect(client, &QWebSocket::pong, this, [this] { m_pongTimer.stop(); });
    connect(client, &QWebSocket::connected, this, [this] {
        m_reportFailure = false;
        m_armed = true;
        m_attempt = 0;
        m_outageReported = false;
        m_reconnectTimer.stop();
        m_openTimer.stop();
        m_pingTimer.start(m_timings.pingIntervalMs);
        for (m_pendingHellos = std::max(m_pendingHellos, 1); m_pendingHellos > 0; --m_pendingHellos)
            sendHello();
    });
    connect(client, &QWebSocket::disconnected, this, [this] {
        m_pingTimer.stop();
        m_pongTimer.stop();
        scheduleReconnect();
    });
    connect(client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (m_client->state() == QAbstractSocket::ConnectedState)
                    return; // trouble on an open connection is not a failure to connect
                attemptFailed(m_client->errorString());
            });
}

void NewOrderConnection::connectAndGreet()
{
    m_armed = true;
    switch (m_client->state()) {
    case QAbstractSocket::ConnectedState: sendHello(); return;
    case QAbstractSocket::UnconnectedState:
        m_reconnectTimer.stop(); // this attempt takes the place of a planned one
        open();
        break;
    default: // still connecting: the hello follows the connection
        break;
    }
    ++m_pendingHellos;
    m_reportFailure = true;
}

void NewOrderConnection::close()
{
    m_armed = false;
    m_reconnectTimer.stop();
    m_pingTimer.stop();
    m_pongTimer.stop();
    m_openTimer.stop();
    m_client->close();
}

void NewOrderConnection::open()
{
    m_openTimer.start(m_timings.pongTimeoutMs);
    m_client->open(noticeChannelUrl());
}

void NewOrderConnection::attemptFailed(const QString &reason)
{
    m_openTimer.stop();
    m_pendingHellos = 0;
    // A refused upgrade leaves the socket connecting for as long as the peer keeps it open;
    // dropped now, the next call connects anew instead of waiting on it for good.
    m_client->abort();
    // The next attempt is planned before any message waits for the dealer.
    scheduleReconnect();
    if (std::exchange(m_reportFailure, false)) {
        // The dealer has just been told; the attempts that follow stay quiet.
        m_outageReported = true;
        showDefaultError(reason);
    } else if (m_armed && !std::exchange(m_outageReported, true)) {
        reportOutage();
    }
}

void NewOrderConnection::sendHello()
{
    m_client->sendTextMessage(noticeHello(noticeUserId(QDateTime::currentDateTime()), m_custNo));
}

void NewOrderConnection::scheduleReconnect()
{
    if (!m_armed || m_reconnectTimer.isActive())
        return;
    m_reconnectTimer.start(noticeReconnectDelayMs(m_attempt++, m_timings));
}

void NewOrderConnection::reconnect()
{
    if (!m_armed)
        return;
    switch (m_client->state()) {
    case QAbstractSocket::UnconnectedState: open(); break;
    case QAbstractSocket::ConnectedState: break;
    default: scheduleReconnect(); break; // still closing or connecting: look again later
    }
}

void NewOrderConnection::ping()
{
    if (m_client->state() != QAbstractSocket::ConnectedState)
        return;
    // The deadline runs from the oldest unanswered ping: a later ping does not push it back.
    if (!m_pongTimer.isActive())
        m_pongTimer.start(m_timings.pongTimeoutMs);
    m_client->ping();
}

void NewOrderConnection::pongMissing()
{
    m_pingTimer.stop();
    // A close handshake would wait on the silent peer: the connection is dropped at once instead, and the
    // drop brings the new attempt.
    m_client->abort();
    scheduleReconnect();
}

void NewOrderConnection::reportOutage()
{
    showMessage(shownOrNone(m_window),
                QStringLiteral("新订单提醒的连接已断开，程序会自动重新连接，恢复前收不到新订单提醒。"),
                QStringLiteral("提示"), MessageIcon::Warning);
}

int noticeReconnectDelayMs(int attempt, const NewOrderChannelTimings &timings)
{
    const qint64 firstMs = std::max(timings.firstRetryMs, 1);
    const qint64 longestMs = std::max<qint64>(timings.longestRetryMs, firstMs);
    return int(std::min(firstMs << std::clamp(attempt, 0, 32), longestMs));
}
