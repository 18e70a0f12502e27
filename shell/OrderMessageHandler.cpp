/*
 * Passes each new-order channel text frame to OperateReceivedTextDataInMainThread.
 */
#include "shell/OrderMessageHandler.h"

#include "shell/NewOrderChannel.h"

void OrderMessageHandler::handleTextFrame(const QString &text)
{
    OperateReceivedTextDataInMainThread(text);
}
