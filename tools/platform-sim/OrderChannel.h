#pragma once

#include <QList>
#include <QString>

#include <memory>

// The platform's new-order channel, played as a plain WebSocket server on 127.0.0.1. It lives on the thread
// that creates it (the client it serves is asynchronous), records every text frame a client sends (the
// hellos) and pushes notification frames when a test asks for them.
class OrderChannelSim
{
  public:
    OrderChannelSim();
    ~OrderChannelSim();

    bool start(quint16 port = 0); // port 0 takes a free port
    // Goes away as a restarting server does: stops listening and cuts every open connection. Start again
    // with the same port to come back.
    void stop();
    quint16 port() const;

    QList<QString> received() const; // text frames from clients, oldest first
    void clearReceived();
    int clientCount() const;     // connections currently open
    int connectionCount() const; // connections accepted since the start

    void push(const QString &frame); // to every open connection
    void dropClients();              // closes every open connection
    // Plays the far end of a connection that died without a word: every open connection stays open but
    // nothing more is read from it, so pings go unanswered and a close from the client goes unnoticed. Those
    // connections no longer count as open. Later connections are served as usual.
    void silenceClients();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
