#pragma once

#include "gui/NewOrderConnection.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWebSocket;
class QWidget;
class OrderMessageHandler;

// The new-order channel: the platform announces new orders over a WebSocket; each announcement plays
// NewOrderTip.wav from the program folder and beeps.

// How an order is announced: by default the sound file starts playing (silently without a sound device;
// a missing file leaves only the beep) and the default beep sounds.
using OrderAlert = std::function<void(const QString &soundFile)>;

// The channel's connection, its frame handler and what it remembers between calls. The program body owns
// one for the whole run and hands it to the main window, so it outlives every window shown. GUI thread only.
class NewOrderChannel
{
  public:
    NewOrderChannel();
    ~NewOrderChannel();
    NewOrderChannel(const NewOrderChannel &) = delete;
    NewOrderChannel &operator=(const NewOrderChannel &) = delete;

    // Connects (an open connection stays in use) and sends the hello, which names the customer custNo. Its
    // messages show over window while that is on screen. Connecting is asynchronous: the hello goes out once
    // the connection is up, and a connection that fails is reported once with the default error message. A
    // failed connection, the first one included, and a drop are followed by new attempts
    // (noticeReconnectDelayMs apart) for as long as the channel lives; each new connection sends the hello
    // again, and an outage of a channel that has been up is reported once. An open connection is pinged at
    // a steady interval; one whose pong does not come in time is taken for dead and replaced.
    void connect(const QString &custNo, QWidget *window = nullptr);

    // Closes the channel on the program's own wish: no new attempts follow until the next Connect.
    void close();

    QWebSocket *client() const { return m_client.get(); }
    OrderMessageHandler *handler() const { return m_handler.get(); }

    // Tests shorten the waits here; a default-constructed value restores them. Timers already running keep
    // theirs.
    void setTimings(const NewOrderChannelTimings &timings);
    // Tests take the announcement of orders over here; an empty one restores the sound and the beep.
    void setOrderAlert(OrderAlert alert);

  private:
    // The handler goes after the client, which holds the state and is the only one that calls it.
    std::unique_ptr<OrderMessageHandler> m_handler;
    std::unique_ptr<QWebSocket> m_client;
    NewOrderConnection *m_state; // a child of the client
};

// ws://<platform host>:<port>/webSocket; the port is 9613 unless VANTREL_NOTICE_PORT names another.
QUrl noticeChannelUrl();

// Milliseconds from the wall-clock time 1970-01-01 08:00:00 to localNow's wall-clock time, as decimal text.
QString noticeUserId(const QDateTime &localNow);

// The hello: {"listcode":"M0001","userid":...,"custno":...}, compact, members in this order.
QString noticeHello(const QString &userId, const QString &custNo);

// True when the frame is a JSON object whose "listcode" has a non-empty text.
bool isNewOrderNotice(const QString &frame);

// Runs the order check of one frame on the GUI thread and returns when it has run (from any thread); a frame
// that announces an order is handed to alert with the sound file to play.
void checkOrderFrameOnGuiThread(const QString &frame, const OrderAlert &alert);
