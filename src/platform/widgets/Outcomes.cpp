/*
 * Turns step outcomes and escaped exceptions into message boxes. carryOn maps each Outcome kind:
 * GoOn continues, Stop ends silently, Message shows the outcome's own text, caption and icon, and
 * DefaultError uses showDefaultError. showUnexpected and GuardedApplication::notify route any
 * exception to that same default box.
 */
#include "platform/widgets/Outcomes.h"
#include "platform/base/Exception.h"
#include "platform/widgets/Dialogs.h"

bool carryOn(const Outcome &outcome, QWidget *parent)
{
    switch (outcome.kind()) {
    case Outcome::Kind::GoOn: return true;
    case Outcome::Kind::Stop: break;
    case Outcome::Kind::Message: showMessage(parent, outcome.text(), outcome.caption(), outcome.icon()); break;
    case Outcome::Kind::DefaultError: showDefaultError(outcome.text()); break;
    }
    return false;
}

void showDefaultError(const QString &message)
{
    // activeWindow is null when no window of the application has focus; the box then has no
    // parent.
    showMessage(QApplication::activeWindow(), message, QApplication::applicationName(), MessageIcon::Error);
}

void showUnexpected(std::exception_ptr error)
{
    try {
        // Rethrown so the catch clauses can tell the exception's type and read its text.
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        showDefaultError(e.message());
    } catch (const std::exception &e) {
        showDefaultError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showDefaultError(QStringLiteral("Unknown error"));
    }
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showUnexpected(std::current_exception());
    }
    // Reached only after an exception: the event counts as not handled and the loop goes on.
    return false;
}
