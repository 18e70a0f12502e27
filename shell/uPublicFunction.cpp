#include "shell/uPublicFunction.h"

#include <QCoreApplication>
#include <QDir>
#include <QWebSocket>

#include <utility>

#include "shell/uWebSocketTextHandler.h"

QString GlobalLoginUrl;
QString GlobalWexelNo;
QList<PTFrmPageList> *PageList = nullptr;
QString GlobalCustNo;
QString GlobalCustName;
QString GlobalShopNo;
QString GlobalUserName;
QString GlobalPassWord;
QWebSocket *WebSocketClient = nullptr;
TWebSocketTextDataReceiced *WebSocketTextHandler = nullptr;
TTimerThread *GlobalTimerThread = nullptr;
HWND MainFormHandle;
HWND MainPageHandle;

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
    GlobalLoginUrl.clear();
    GlobalWexelNo.clear();
    GlobalCustNo.clear();
    GlobalCustName.clear();
    GlobalShopNo.clear();
    GlobalUserName.clear();
    GlobalPassWord.clear();
}

QString PlatformBaseUrl()
{
    QString url = qEnvironmentVariable("VANTREL_PLATFORM_URL", QStringLiteral("https://www.vantrel.com"));
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

namespace {
QString &ProgramFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    const QString folder = ProgramFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath()
                                                             : ProgramFolderOverride();
    return QDir(folder).absolutePath() + u'/';
}

void OverrideProgramFolder(const QString &folder)
{
    ProgramFolderOverride() = folder;
}
