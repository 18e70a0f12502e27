#include "shell/uVersionCheck.h"

#include "platform/net/Http.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WaitCursor.h"
#include "platform/winapi/Shell.h"
#include "shell/GlobalCefApp.h"
#include "shell/PublishedVersionCheck.h"
#include "shell/VersionRoutines.h"
#include "shell/uProgramBody.h"
#include "shell/uPublicFunction.h"

#include <QDir>
#include <QSaveFile>

namespace
{

const QString Caption = QStringLiteral("提示");

QString VersionCheckUrl(const QString &updateType)
{
    return PlatformBaseUrl() + QStringLiteral("/baselist/checkQelShareUpdateVersion?updatetype=") + updateType;
}

QString UpdaterExe()
{
    return ProgramFolder() + ExecutableName(QStringLiteral("VantrelToolUpdate"));
}

} // namespace

bool CheckUpdaterVersion()
{
    return CheckPublishedVersion(VersionCheckUrl(QStringLiteral("updateToolVersion")), UpdaterExe());
}

bool CheckToolVersion()
{
    return CheckPublishedVersion(VersionCheckUrl(QStringLiteral("toolVersion")),
                                 ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")));
}

bool DownloadUpdater()
{
    return DownloadToUpdaterExe(PlatformBaseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/") +
                                ExecutableName(QStringLiteral("VantrelToolUpdate")));
}

bool DownloadToUpdaterExe(const QString &url)
{
    // The download goes straight into the new file; the old updater stays whole until the new one has
    // arrived completely, and a failed download leaves it as it was.
    TWaitCursor wait;
    const QString path = UpdaterExe();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    if (!HttpDownload(url, file).Ok) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw Exception(QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    MarkExecutable(path);
    return true;
}

void CheckVersionsAtLogin(QWidget *form)
{
    if (CheckUpdaterVersion() && !DownloadUpdater()) {
        MessageBox(form, QStringLiteral("版本更新检测程序更新失败！"), Caption, MB_OK | MB_ICONWARNING);
        // The check of the main program still runs; the login closes once it is shown.
        TerminateApplication();
    }
    if (CheckToolVersion()) {
        if (MessageBox(form, QStringLiteral("当前程序需要更新，您是否现在更新？"), Caption,
                       MB_YESNO | MB_ICONINFORMATION) == IDYES)
            ShellExecuteW(UpdaterExe(), QStringLiteral("update"));
        FreeGlobalCEFApp();
        TerminateApplication();
        Abort();
    }
}
