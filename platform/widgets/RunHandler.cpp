/*
 * Runs a piece of work and shows any exception it throws as an error box over the active window,
 * titled with the application name.
 */
#include "platform/base/Abort.h"

#include "platform/widgets/Dialogs.h"

#include <QApplication>

void ShowDefaultError(const QString &message)
{
    ShowMessage(QApplication::activeWindow(), message, QApplication::applicationName(), MessageIcon::Error);
}

bool RunHandler(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const SilentAbort &) {
    } catch (const Exception &e) {
        ShowDefaultError(e.Message());
    } catch (const std::exception &e) {
        ShowDefaultError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowDefaultError(QStringLiteral("Unknown error"));
    }
    // Reached after any caught exception, including SilentAbort, which shows nothing.
    return false;
}
