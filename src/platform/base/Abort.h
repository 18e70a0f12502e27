#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

// The silent abort: ends the running handler without a message.
class SilentAbort : public std::exception
{
  public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// An error whose text the default error message shows.
class Exception : public std::runtime_error
{
  public:
    explicit Exception(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

  private:
    QString m_message;
};

[[noreturn]] void abortSilently();

// The two below show a message box: they are defined with the dialogs, in the widget library.

// Runs a handler's body: SilentAbort ends it silently, any other exception shows the default error message
// (the application title as caption, error icon, the exception's text). Nothing escapes into Qt.
// Returns false when the body did not run to its end.
bool runHandler(const std::function<void()> &body);

// Runs receiver's handler through runHandler each time sender emits signal (whose arguments it drops), so
// nothing the handler throws reaches Qt.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectHandler(const Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] {
        runHandler([receiver, handler] { std::invoke(handler, receiver); });
    });
}

// The default error message for an exception that no handler caught.
void showDefaultError(const QString &message);
