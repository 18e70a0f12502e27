#include "shell/uVersionCheck.h"

#include "platform/net/Http.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winapi/Shell.h"
#include "shell/GlobalCefApp.h"
#include "shell/ReplyEnvelope.h"
#include "shell/VersionRoutines.h"
#include "shell/uProgramBody.h"
#include "shell/uPublicFunction.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace
{

const QString Caption = QStringLiteral("提示");
const QString CheckFailed = QStringLiteral("检测更新失败！");

// The hourglass of one check; it goes back to the default before any message and at the end.
class TWaitCursor
{
  public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { Restore(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
    void Restore()
    {
        if (FActive) {
            FActive = false;
            QApplication::restoreOverrideCursor();
        }
    }

  private:
    bool FActive = true;
};

// One check for both programs: they differ only in what is asked for and which local file is compared.
bool CheckPublishedVersion(const QString &updateType, const QString &localFile)
{
    TWaitCursor wait;
    const auto fail = [&wait](const QString &text) {
        wait.Restore();
        MessageBox(QApplication::activeWindow(), text, Caption, MB_OK | MB_ICONWARNING);
        return false;
    };

    QByteArray response;
    QString err;
    if (!PostRequest(PlatformBaseUrl() + QStringLiteral("/baselist/checkQelShareUpdateVersion?updatetype=") +
                         updateType,
                     response, err))
        return fail(CheckFailed + QStringLiteral("\n\r"));

    const QJsonDocument document = QJsonDocument::fromJson(response);
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.contains(QStringLiteral("success")))
        return fail(CheckFailed);
    if (!IsEnvelopeSuccessText(reply))
        return fail(EnvelopeMessageOr(reply, CheckFailed));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject() || !data.toObject().contains(QStringLiteral("result")))
        return fail(CheckFailed);
    if (JsonValueText(data[QStringLiteral("result")]) != QStringLiteral("1"))
        return false;
    const QString published = JsonValueText(data[QStringLiteral("version")]);
    if (published.isEmpty())
        return fail(QStringLiteral("无法获取服务器版本状态，本次不能更新！"));
    const QString local = GetExeFileVersion(localFile);
    if (local.isEmpty())
        return fail(QStringLiteral("无法获取本地程序版本号，本次不能更新！"));
    return CompareVersion(published, local) == 1;
}

QString UpdaterExe()
{
    return ProgramFolder() + ExecutableName(QStringLiteral("VantrelToolUpdate"));
}

} // namespace

bool CheckUpdaterVersion()
{
    return CheckPublishedVersion(QStringLiteral("updateToolVersion"), UpdaterExe());
}

bool CheckToolVersion()
{
    return CheckPublishedVersion(QStringLiteral("toolVersion"),
                                 ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")));
}

bool DownloadUpdater()
{
    return DownloadToUpdaterExe(PlatformBaseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/") +
                                ExecutableName(QStringLiteral("VantrelToolUpdate")));
}

bool DownloadToUpdaterExe(const QString &url)
{
    const THttpReply reply = HttpGet(url);
    if (!reply.Ok)
        return false;
    const QByteArray &body = reply.Body;
    // The old updater stays whole until the new one has been written completely.
    const QString path = UpdaterExe();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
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
