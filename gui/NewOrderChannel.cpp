/*
 * Builds the address and the greeting for the new-order notice socket, and decides whether a text
 * frame is a notice. NewOrderChannel owns the message handler, the socket and the connection
 * state, which is parented to the socket. Text frames from the socket go to the handler's slot. A
 * frame that reads as a notice calls the alert with the sound file's path on the main thread.
 */
#include "gui/NewOrderChannel.h"

#include "gui/JsLiteral.h"
#include "gui/NewOrderConnection.h"
#include "gui/OrderMessageHandler.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/WorkerThread.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

namespace
{

constexpr quint16 DefaultNoticePort = 9613;

} // namespace

QUrl NoticeChannelUrl()
{
    bool ok = false;
    // An environment variable may override the port; anything that is not a number from 1 to 65535
    // falls back to the default, so '70000' gives 9613.
    const uint port = qEnvironmentVariable("VANTREL_NOTICE_PORT").toUInt(&ok);
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    // Only the host is taken from the platform address; scheme, port and path are set here.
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
    // Both values are quoted with JsStringLiteral rather than pasted in raw.
    return QStringLiteral("{\"listcode\":\"M0001\",\"userid\":") % JsStringLiteral(userId) %
           QStringLiteral(",\"custno\":") % JsStringLiteral(custNo) % u'}';
}

bool IsNewOrderNotice(const QString &frame)
{
    if (frame.isEmpty())
        return false;
    // Surrounding whitespace is trimmed first; anything that is not a JSON object is no notice.
    const QJsonDocument doc = QJsonDocument::fromJson(frame.trimmed().toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonValue code = doc.object().value(QLatin1String("listcode"));
    // {"listcode":"A1"} and {"listcode":5} count as notices; an empty string, null or a missing
    // key do not.
    if (code.isString())
        return !code.toString().isEmpty();
    return code.isDouble() || code.isBool(); // a number or a literal still reads as text
}

void OperateReceivedTextDataInMainThread(const QString &frame, const OrderAlert &alert)
{
    // The check and the alert run inside Synchronize, with frame and alert captured by reference.
    WorkerThread::Synchronize([&] {
        if (IsNewOrderNotice(frame))
            alert(ProgramFolder() + QStringLiteral("NewOrderTip.wav"));
    });
}

NewOrderChannel::NewOrderChannel()
    : m_handler(std::make_unique<OrderMessageHandler>()), m_client(std::make_unique<QWebSocket>()),
      m_state(new NewOrderConnection(m_client.get()))
{
    QObject::connect(m_client.get(), &QWebSocket::textMessageReceived, m_handler.get(),
                     &OrderMessageHandler::handleTextFrame);
}

NewOrderChannel::~NewOrderChannel() = default;

void NewOrderChannel::Connect(const QString &custNo, QWidget *window)
{
    // The customer number and window are stored on the state before Connect, so this attempt uses
    // them.
    m_state->m_custNo = custNo;
    m_state->m_window = window;
    m_state->Connect();
}

void NewOrderChannel::Close()
{
    m_state->Close();
}

void NewOrderChannel::SetTimings(const NewOrderChannelTimings &timings)
{
    m_state->m_timings = timings;
}

void NewOrderChannel::SetOrderAlert(OrderAlert alert)
{
    m_handler->SetOrderAlert(std::move(alert));
}
