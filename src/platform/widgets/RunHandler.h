#pragma once

#include "platform/base/Abort.h"
#include "platform/widgets/Outcomes.h"

#include <QObject>
#include <QString>

#include <functional>

// How a form's handlers run: what they throw ends in a message box (or, for the silent abort, nowhere) and
// never reaches Qt.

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
