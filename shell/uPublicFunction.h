#pragma once

#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/VersionRoutines.h"
#include "platform/winapi/Messages.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QWebSocket;
class TWebSocketTextDataReceiced;
struct TFrmPageList;
using PTFrmPageList = TFrmPageList *;

// ---- Shared state of the shell (GUI thread only) ----
extern QWebSocket *WebSocketClient;
extern TWebSocketTextDataReceiced *WebSocketTextHandler;

// The window when it is on screen, else none: the parent of a message from background work, which must show
// even while the main window is hidden in the tray.
QWidget *ShownOrNone(QWidget *window);

// Unit start-up and shutdown, called first and last by each program body.
void InitPublicFunctionUnit();
void FinalizePublicFunctionUnit();
