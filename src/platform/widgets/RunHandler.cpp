#include "platform/widgets/RunHandler.h"
#include "platform/widgets/Dialogs.h"

#include <QApplication>

void showDefaultError(const QString &message)
{
    showMessage(QApplication::activeWindow(), message, QApplication::applicationName(), MessageIcon::Error);
}

bool runHandler(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const SilentAbort &) {
    } catch (const Exception &e) {
        showDefaultError(e.message());
    } catch (const std::exception &e) {
        showDefaultError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showDefaultError(QStringLiteral("Unknown error"));
    }
    return false;
}
