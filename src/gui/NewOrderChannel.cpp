/*
 * Builds the notice channel's address and hello, and recognises order frames. Wires the channel so
 * the client's text frames reach the handler, whose check runs on the GUI thread. The connection
 * state, a child of the client, does the connecting, greeting and retrying.
 */
#include "gui/NewOrderChannel.h"

#include "core/ProgramSettings.h"
#include "gui/JsLiteral.h"
#include "gui/NewOrderConnection.h"
#include "gui/OrderMessageHandler.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>

namespace
{

constexpr quint16 DefaultNoticePort = 9613;

} // namespace

QUrl noticeChannelUrl()
{
    bool ok = false;
    // An unset, non-numeric, zero or too-large port falls back to the default; for example, 70000
    // gives 9613.
    const uint port = qEnvironmentVariable("VANTREL_NOTICE_PORT").toUInt(&ok);
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    // Only the host of the platform URL is kept; its scheme, port and path are replaced.
    url.setHost(QUrl(platformBaseUrl()).host());
    url.setPort(ok && port > 0 && port <= 65535 ? int(port) : DefaultNoticePort);
    url.setPath(QStringLiteral("/webSocket"));
    return url;
}

QString noticeUserId(const QDateTime &localNow)
{
    // Both instants as wall-clock times, so the count is what the two clock readings differ by.
    const QDateTime from(QDate(1970, 1, 1), QTime(8, 0), Qt::UTC);
    // Rebuilding localNow's date and time as UTC drops its zone, so no offset enters the
    // difference; for example, local 1970-01-01 08:00:01 gives "1000".
    const QDateTime to(localNow.date(), localNow.time(), Qt::UTC);
    return QString::number(from.msecsTo(to));
}

QString noticeHello(const QString &userId, const QString &custNo)
{
    return QStringLiteral("{\"listcode\":\"M0001\",\"userid\":") % jsStringLiteral(userId) %
           QStringLiteral(",\"custno\":") % jsStringLiteral(custNo) % u'}';
}

bool isNewOrderNotice(const QString &frame)
{
    if (frame.isEmpty())
        return false;
    // Surrounding whitespace is trimmed before parsing; text that is not a JSON object is no
    // notice.
    const QJsonDocument doc = QJsonDocument::fromJson(frame.trimmed().toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonValue code = doc.object().value(QLatin1String("listcode"));
    if (code.isString())
        return !code.toString().isEmpty();
    return code.isDouble() || code.isBool(); // a number or a literal still reads as text
}

void checkOrderFrameOnGuiThread(const QString &frame, const OrderAlert &alert)
{
    const auto check = [&] {
        if (isNewOrderNotice(frame))
            alert(programFolder() + QStringLiteral("NewOrderTip.wav"));
    };
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application, or already on its thread, the check runs inline. Otherwise the
    // caller blocks until the GUI thread has run it, which is why frame and alert can be captured
    // by reference.
    if (!app || QThread::currentThread() == app->thread())
        check();
    else
        QMetaObject::invokeMethod(app, check, Qt::BlockingQueuedConnection);
}

NewOrderChannel::NewOrderChannel()
    : m_handler(std::make_unique<OrderMessageHandler>()), m_client(std::make_unique<QWebSocket>()),
      m_state(new NewOrderConnection(m_client.get()))
{
    QObject::connect(m_client.get(), &QWebSocket::textMessageReceived, m_handler.get(),
                     &OrderMessageHandler::handleTextFrame);
}

NewOrderChannel::~NewOrderChannel() = default;

void NewOrderChannel::connect(const QString &custNo, QWidget *window)
{
    m_state->m_custNo = custNo;
    m_state->m_window = window;
    m_state->connectAndGreet();
}

void NewOrderChannel::close()
{
    m_state->close();
}

void NewOrderChannel::setTimings(const NewOrderChannelTimings &timings)
{
    m_state->m_timings = timings;
}

void NewOrderChannel::setOrderAlert(OrderAlert alert)
{
    m_handler->setOrderAlert(std::move(alert));
}
