#include "shell/uPublicFunction.h"

#include <QWebSocket>
#include <QWidget>

#include <utility>

#include "shell/uWebSocketTextHandler.h"

QWebSocket *WebSocketClient = nullptr;
TWebSocketTextDataReceiced *WebSocketTextHandler = nullptr;

QWidget *ShownOrNone(QWidget *window)
{
    return window && window->isVisible() ? window : nullptr;
}

void InitPublicFunctionUnit()
{
    WebSocketClient = new QWebSocket;
    WebSocketTextHandler = new TWebSocketTextDataReceiced;
}

void FinalizePublicFunctionUnit()
{
    // Each reference is cleared before its object goes, so nothing reaches a half-freed object.
    delete std::exchange(WebSocketClient, nullptr);
    delete std::exchange(WebSocketTextHandler, nullptr);
}
