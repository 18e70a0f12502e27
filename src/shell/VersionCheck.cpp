#include "shell/VersionCheck.h"

#include "core/ProgramSettings.h"
#include "core/UpdateFiles.h"
#include "core/VersionRoutines.h"
#include "gui_shared/PublishedVersionCheck.h"
#include "platform/net/Http.h"
#include "platform/system/Programs.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "shell/ProgramBody.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSaveFile>

#include <memory>

namespace
{

const QString Caption = QStringLiteral("提示");

QString versionCheckUrl(const QString &updateType)
{
    return platformBaseUrl() + QStringLiteral("/baselist/checkQelShareUpdateVersion?updatetype=") + updateType;
}

QString updaterExe()
{
    return programFolder() + QStringLiteral("VantrelToolUpdate");
}

// The MD5 the platform's file list gives for the updater, when it gives one to check. The list is asked
// quietly: without it, the download is still checked for being a program of this machine.
QString publishedUpdaterMd5(const QString &listUrl, const QString &programFolder,
                            const std::function<bool()> &cancelled)
{
    const Result<QByteArray> list = postRequest(listUrl, cancelled);
    if (!list.goesOn())
        return QString();
    const QString md5 = readUpdateFilesReply(*list, programFolder).ownMd5;
    return isCheckableMd5(md5) ? md5.toLower() : QString();
}

// Passes a download on to the file and keeps what its checks need: the first bytes and the MD5.
class CheckedDownload : public QIODevice
{
  public:
    explicit CheckedDownload(QIODevice &file) : m_file(file), m_md5(QCryptographicHash::Md5) { open(WriteOnly); }

    QByteArray head;
    QString md5() const { return QString::fromLatin1(m_md5.result().toHex()); }

  protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (head.size() < 64)
            head.append(data, qMin(size, 64 - head.size()));
        m_md5.addData(QByteArrayView(data, size));
        return m_file.write(data, size);
    }

  private:
    QIODevice &m_file;
    QCryptographicHash m_md5;
};

} // namespace

void checkUpdaterVersion(QWidget *window, std::function<void(bool newer)> then)
{
    checkPublishedVersionWhileBusy(window, versionCheckUrl(QStringLiteral("updateToolVersion")), updaterExe(), {},
                                   std::move(then));
}

void checkToolVersion(QWidget *window, std::function<void(bool newer)> then)
{
    checkPublishedVersionWhileBusy(window, versionCheckUrl(QStringLiteral("toolVersion")),
                                   programFolder() + QStringLiteral("VantrelTool"), {}, std::move(then));
}

void downloadUpdater(QWidget *window, std::function<void(bool saved)> then)
{
    // The addresses and the folder are read here, on the GUI thread; the worker gets copies.
    const QString listUrl =
        platformBaseUrl() + QStringLiteral("/baselist/getQelShareUpdateFiles?updatepath=ToolUpdateFile");
    const QString url =
        platformBaseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/") + QStringLiteral("VantrelToolUpdate");
    const QString folder = programFolder();
    const QString path = updaterExe();
    runWhileBusy<Result<bool>>(
        window,
        [listUrl, url, folder, path](const BackgroundTask::CancelCheck &cancelled) {
            const QString md5 = publishedUpdaterMd5(listUrl, folder, cancelled);
            return downloadToUpdaterExe(url, path, md5, cancelled);
        },
        [then = std::move(then)](const Result<bool> &saved) {
            if (carryOn(saved))
                then(*saved);
        });
}

Result<bool> downloadToUpdaterExe(const QString &url, const QString &path, const QString &md5,
                                  const std::function<bool()> &cancelled)
{
    const auto notSaved = [&path](const QSaveFile &file) {
        return Outcome::defaultError(
            QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    // The download goes straight into the new file; the old updater stays whole until the new one has
    // arrived completely, and a failed download leaves it as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return notSaved(file);
    CheckedDownload download(file);
    // Only a program this machine can run, and the one the list names where it gives an MD5, takes the
    // updater's place: anything else would leave the dealer with no way to update.
    if (!httpDownload(url, download, cancelled).goesOn() || !isProgramForThisMachine(download.head) ||
        (!md5.isEmpty() && download.md5() != md5.toLower())) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return notSaved(file);
    markExecutable(path);
    return true;
}

void checkVersionsAtLogin(QWidget *form, ProgramBody &program, std::function<void()> goOn, std::function<void()> atEnd)
{
    // Every step holds the end; it runs when the last step lets it go, however that step ended.
    const std::shared_ptr<void> ending(nullptr, [atEnd = std::move(atEnd)](void *) {
        if (atEnd)
            atEnd();
    });
    const auto checkTool = [form, &program, goOn, ending] {
        checkToolVersion(form, [form, &program, goOn, ending](bool newer) {
            if (newer) {
                if (askYesNo(form, QStringLiteral("当前程序需要更新，您是否现在更新？"), Caption,
                             MessageIcon::Information))
                    startProgram(updaterExe(), QStringLiteral("update"));
                // The program ends here: the login goes no further.
                program.freeBrowserRuntime();
                program.terminate();
                return;
            }
            if (goOn)
                goOn();
        });
    };
    checkUpdaterVersion(form, [form, &program, checkTool](bool newer) {
        if (!newer)
            return checkTool();
        downloadUpdater(form, [form, &program, checkTool](bool saved) {
            if (!saved) {
                showMessage(form, QStringLiteral("版本更新检测程序更新失败！"), Caption, MessageIcon::Warning);
                // The check of the main program still runs; the login closes once it is over.
                program.terminate();
            }
            checkTool();
        });
    });
}
