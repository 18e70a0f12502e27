/*
 * Announces orders from text frames: a set alert replaces the default of playing the sound file
 * and beeping.
 */
#include "gui/OrderMessageHandler.h"

#include "gui/NewOrderChannel.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

void OrderMessageHandler::setOrderAlert(std::function<void(const QString &soundFile)> alert)
{
    m_alert = std::move(alert);
}

void OrderMessageHandler::handleTextFrame(const QString &text)
{
    checkOrderFrameOnGuiThread(text, [this](const QString &soundFile) {
        if (m_alert)
            m_alert(soundFile);
        else
            playOrderAlert(soundFile);
    });
}

void OrderMessageHandler::playOrderAlert(const QString &soundFile)
{
    // A missing file skips the sound but still beeps; the single effect is made lazily and reused,
    // taking the source again each time.
    if (QFileInfo::exists(soundFile)) {
        if (!m_effect)
            m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl::fromLocalFile(soundFile));
        m_effect->play();
    }
    QApplication::beep();
}
