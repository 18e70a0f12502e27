#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QWebSocket;

// The channel's waits: the first new attempt after a failure (each further one doubles, up to the longest),
// the interval between pings of an open connection, and how long a pong may take (and the answer to the
// upgrade of a new connection, which a silent peer would otherwise keep connecting for good).
struct NewOrderChannelTimings {
    int firstRetryMs = 2000;
    int longestRetryMs = 180000;
    int pingIntervalMs = 60000;
    int pongTimeoutMs = 30000;
};
// The wait before the attempt-th new attempt (0 first) after a failure: by default 2 s, doubling, at most 3
// minutes.
int noticeReconnectDelayMs(int attempt, const NewOrderChannelTimings &timings = {});

// What the new-order channel remembers between calls; lives as a child of the client, so it goes with it.
// From the first call on, a failed attempt or a drop is followed by new attempts with a growing delay for as
// long as the program runs (a program started before the network is up still hears of orders once it is);
// every new connection greets again, and the dealer hears of an outage once. A connection whose peer has gone
// without a word (a half-open connection after a network change) looks open for ever, so an open connection
// is pinged, and one whose pong does not come in time is dropped and made anew.
class NewOrderConnection : public QObject
{
  public:
    // The customer the hello names: every new connection of the channel says hello again.
    QString m_custNo;
    // The window its messages show over while it is on screen.
    QPointer<QWidget> m_window;
    // The waits it runs on (tests shorten them).
    NewOrderChannelTimings m_timings;

    explicit NewOrderConnection(QWebSocket *client);

    // Connects (an open connection stays in use) and greets once connected.
    void connectAndGreet();
    // A close the program asks for: no new attempts until a connection is asked for again.
    void close();

  private:
    void open();
    void attemptFailed(const QString &reason);
    void sendHello();
    void scheduleReconnect();
    void reconnect();
    void ping();
    void pongMissing();
    void reportOutage();

    QWebSocket *m_client;
    QTimer m_reconnectTimer;
    QTimer m_pingTimer;
    QTimer m_pongTimer; // runs while a ping waits for its pong
    QTimer m_openTimer; // runs while an attempt waits for the upgrade
    int m_pendingHellos = 0;
    bool m_reportFailure = false;
    bool m_armed = false;          // the channel is wanted: failures and drops are answered with new attempts
    int m_attempt = 0;             // attempts since the last connection
    bool m_outageReported = false; // the dealer has heard of the current outage
};
