/*
 * Turns a received text frame into an order alert. handleTextFrame passes the text to
 * OperateReceivedTextDataInMainThread with a callback that calls the alert set through
 * SetOrderAlert, or PlayOrderAlert when none is set.
 */
#include "gui/OrderMessageHandler.h"

#include "gui/NewOrderChannel.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

void OrderMessageHandler::SetOrderAlert(std::function<void(const QString &soundFile)> alert)
{
    FAlert = std::move(alert);
}

void OrderMessageHandler::handleTextFrame(const QString &text)
{
    OperateReceivedTextDataInMainThread(text, [this](const QString &soundFile) {
        if (FAlert)
            FAlert(soundFile);
        else
            PlayOrderAlert(soundFile);
    });
}

void OrderMessageHandler::PlayOrderAlert(const QString &soundFile)
{
    if (QFileInfo::exists(soundFile)) {
        // One sound effect, owned by the handler, is made on first use and reused for later
        // alerts.
        if (!FEffect)
            FEffect = new QSoundEffect(this);
        FEffect->setSource(QUrl::fromLocalFile(soundFile));
        FEffect->play();
    }
    QApplication::beep();
}
