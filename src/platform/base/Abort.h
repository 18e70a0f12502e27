#pragma once

#include <QString>

#include <exception>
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
