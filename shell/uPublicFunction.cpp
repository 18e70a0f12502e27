#include "shell/uPublicFunction.h"

#include <QWebSocket>
#include <QWidget>

#include <utility>

#include "shell/uWebSocketTextHandler.h"

QWebSocket *WebSocketClient = nullptr;
TWebSocketTextDataReceiced *WebSocketTextHandler = nullptr;
HWND MainFormHandle;

QWidget *VisibleMainForm()
{
    QWidget *mainForm = MainFormHandle.data();
    return mainForm && mainForm->isVisible() ? mainForm : nullptr;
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
