#include "shell/uVersionCheck.h"

#include "core/UpdateFiles.h"
#include "core/VersionRoutines.h"
#include "platform/net/Http.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WaitCursor.h"
#include "platform/winapi/Programs.h"
#include "shell/GlobalCefApp.h"
#include "shell/PublishedVersionCheck.h"
#include "shell/uProgramBody.h"
#include "shell/uPublicFunction.h"

#include <QCryptographicHash>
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

// The MD5 the platform's file list gives for the updater, when it gives one to check. The list is asked
// quietly: without it, the download is still checked for being a program of this machine.
QString PublishedUpdaterMd5()
{
    QByteArray body;
    QString err;
    if (!PostRequest(PlatformBaseUrl() + QStringLiteral("/baselist/getQelShareUpdateFiles?updatepath=ToolUpdateFile"),
                     body, err))
        return QString();
    const QString md5 = ReadUpdateFilesReply(body, ProgramFolder()).OwnMd5;
    return IsCheckableMd5(md5) ? md5.toLower() : QString();
}

// Passes a download on to the file and keeps what its checks need: the first bytes and the MD5.
class TCheckedDownload : public QIODevice
{
  public:
    explicit TCheckedDownload(QIODevice &file) : FFile(file), FMd5(QCryptographicHash::Md5) { open(WriteOnly); }

    QByteArray Head;
    QString Md5() const { return QString::fromLatin1(FMd5.result().toHex()); }

  protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (Head.size() < 64)
            Head.append(data, qMin(size, 64 - Head.size()));
        FMd5.addData(QByteArrayView(data, size));
        return FFile.write(data, size);
    }

  private:
    QIODevice &FFile;
    QCryptographicHash FMd5;
};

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
    const QString md5 = PublishedUpdaterMd5();
    return DownloadToUpdaterExe(PlatformBaseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/") +
                                    ExecutableName(QStringLiteral("VantrelToolUpdate")),
                                md5);
}

bool DownloadToUpdaterExe(const QString &url, const QString &md5)
{
    // The download goes straight into the new file; the old updater stays whole until the new one has
    // arrived completely, and a failed download leaves it as it was.
    TWaitCursor wait;
    const QString path = UpdaterExe();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    TCheckedDownload download(file);
    // Only a program this machine can run, and the one the list names where it gives an MD5, takes the
    // updater's place: anything else would leave the dealer with no way to update.
    if (!HttpDownload(url, download).Ok || !IsProgramForThisMachine(download.Head) ||
        (!md5.isEmpty() && download.Md5() != md5.toLower())) {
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
        ShowMessage(form, QStringLiteral("版本更新检测程序更新失败！"), Caption, MessageIcon::Warning);
        // The check of the main program still runs; the login closes once it is shown.
        TerminateApplication();
    }
    if (CheckToolVersion()) {
        if (AskYesNo(form, QStringLiteral("当前程序需要更新，您是否现在更新？"), Caption, MessageIcon::Information))
            StartProgram(UpdaterExe(), QStringLiteral("update"));
        FreeGlobalCEFApp();
        TerminateApplication();
        Abort();
    }
}
