#pragma once

#include <QObject>
#include <QString>

// Receives the text frames of the new-order channel; its handler runs on the GUI thread.
class OrderMessageHandler : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;

  public slots:
    void handleTextFrame(const QString &text);
};
