#pragma once

#include "platform/base/Outcome.h"

#include <QApplication>

#include <exception>
#include <functional>

class QWidget;

// Acts on a step's outcome in a handler: a message or the default error is shown (a message over parent), a
// stop ends the action. True when the action goes on.
//     if (!carryOn(checkAccountInput(input), this))
//         return;
bool carryOn(const Outcome &outcome, QWidget *parent = nullptr);
template <typename T> bool carryOn(const Result<T> &result, QWidget *parent = nullptr)
{
    return carryOn(result.outcome(), parent);
}

// The default error box: the application's name as caption, the error icon, text.
void showDefaultError(const QString &message);

// The backstop for the unexpected: the default error box with the text of an exception that no step turned
// into an outcome (an exception of unknown type reads "Unknown error").
void showUnexpected(std::exception_ptr error);

// The program's application: an exception that escapes an event's handler (a slot, a timer, a queued call)
// ends in the backstop instead of in Qt, which cannot carry it, and the event loop goes on.
class GuardedApplication : public QApplication
{
  public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
