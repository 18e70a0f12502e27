#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSoundEffect;

// Receives the text frames of the new-order channel; its handler runs on the GUI thread and announces each
// order.
class OrderMessageHandler : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;

    // Announces orders through alert instead of the sound and the beep (tests); an empty one restores them.
    void setOrderAlert(std::function<void(const QString &soundFile)> alert);

  public slots:
    void handleTextFrame(const QString &text);

  private:
    void playOrderAlert(const QString &soundFile);

    std::function<void(const QString &soundFile)> m_alert;
    QSoundEffect *m_effect = nullptr; // a child, made for the first order whose sound file exists
};
