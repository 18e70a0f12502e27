#pragma once

#include "platform/vcl/Dialogs.h"
#include "tests/support/CoreTestSupport.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers every message box instead of the user and records what was shown, while it lives.
class TMessageBoxRecorder
{
  public:
    explicit TMessageBoxRecorder(int answer = IDOK);
    ~TMessageBoxRecorder();

    void SetAnswer(int answer) { FAnswer = answer; }
    const QList<TMessageBoxCall> &Calls() const { return FCalls; }
    QStringList Texts() const;
    void Clear() { FCalls.clear(); }

  private:
    QList<TMessageBoxCall> FCalls;
    int FAnswer;
};

// Runs action on the modal dialog of that object name as soon as it runs its own event loop.
inline void WhenModal(const QString &name, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start(10);
}
