#pragma once

#include <QString>

#include <stdexcept>

// An error of a lower layer that carries the text the dealer is shown: a step that meets it turns it into the
// default error (Outcome::defaultError), and the backstop shows it in the same box when nothing did.
class Exception : public std::runtime_error
{
  public:
    explicit Exception(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

  private:
    QString m_message;
};
