#include "shell/uWebSocketTextHandler.h"

void TWebSocketTextDataReceiced::ClientTextDataReceived(const QString &text)
{
    Q_UNUSED(text); // the order sound is played by the new-order channel
}
