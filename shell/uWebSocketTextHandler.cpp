/*
 * Hands each received text on, unchanged, to OperateReceivedTextDataInMainThread.
 */
#include "shell/uWebSocketTextHandler.h"

#include "shell/uNoticeChannel.h"

void TWebSocketTextDataReceiced::ClientTextDataReceived(const QString &text)
{
    OperateReceivedTextDataInMainThread(text);
}
