#pragma once

#include "platform/net/Multipart.h"
#include "platform/winapi/Messages.h"
#include "shell/VersionRoutines.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QWebSocket;
class TWebSocketTextDataReceiced;
struct TFrmPageList;
using PTFrmPageList = TFrmPageList *;

// ---- Shared state of the shell (GUI thread only) ----
extern QString GlobalLoginUrl;
extern QString GlobalWexelNo;
extern QList<PTFrmPageList> *PageList;
extern QString GlobalCustNo;
extern QString GlobalCustName;
extern QString GlobalShopNo;
extern QString GlobalUserName;
extern QString GlobalPassWord;
extern QWebSocket *WebSocketClient;
extern TWebSocketTextDataReceiced *WebSocketTextHandler;
extern HWND MainFormHandle;
extern HWND MainPageHandle;

// The main window when it is on screen, else none: the parent of a message from background work, which must
// show even while the window is hidden in the tray.
QWidget *VisibleMainForm();

// Unit start-up and shutdown, called first and last by each program body.
void InitPublicFunctionUnit();
void FinalizePublicFunctionUnit();

// ---- Outside addresses (compiled-in defaults, overridable by the environment) ----
QString PlatformBaseUrl();   // scheme and host of the platform, no trailing "/"; VANTREL_PLATFORM_URL
QString ProgramFolder();     // folder of the running executable, with a trailing "/"
// Makes ProgramFolder() answer another folder (tests keep their own Config.ini there); empty restores it.
void OverrideProgramFolder(const QString &folder);

// ---- Config.ini next to the executable ----
QString ReadConfigString(const QString &section, const QString &key, const QString &defaultValue);
int ReadConfigInteger(const QString &section, const QString &key, int defaultValue);
bool ReadConfigBool(const QString &section, const QString &key, bool defaultValue);
bool WriteConfigString(const QString &section, const QString &key, const QString &value);
bool WriteConfigInteger(const QString &section, const QString &key, int value);
bool WriteConfigBool(const QString &section, const QString &key, bool value);

QString GetLocalComputerName();
QString GetLocalUserName();
void SetAutoRun(bool enable);

// ---- Platform requests ----
// Posts the form; true with the reply body (inflated when gzip-encoded) in response, or false with the
// error text in err. An empty URL sets err to "请求地址不能为空！" and ends the action with Abort().
bool PostMultipartForm(const QString &url, std::unique_ptr<TMultipartForm> form, QByteArray &response,
                       QString &err);
// Inflates all of source: a gzip header when gzip is true, a zlib header otherwise. Throws Exception, also
// when the result would pass MaxReplyBytes.
void DecompressStream(const QByteArray &source, QByteArray &dest, bool gzip);

// The message of a sign-in (to the platform or the online ERP) whose request failed: no connection, a
// time-out, an HTTP error; err says which.
QString LoginRequestFailedText(const QString &err);
