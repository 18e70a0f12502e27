#include "updater/UpdateDownloader.h"

#include "core/UpdateStaging.h"
#include "platform/net/Http.h"
#include "platform/system/Programs.h"

#include <QCryptographicHash>
#include <QFile>

UpdateDownloader::UpdateDownloader() = default;

UpdateDownloader::~UpdateDownloader()
{
    TerminateAndWait();
}

void UpdateDownloader::Execute()
{
    // The calls carry copies of the callbacks: they may run after this thread object is gone.
    for (int row = 0; row < m_files.size() && !Terminated(); ++row) {
        Report([started = OnStarted, row] { started(row); });
        const QString reason = DownloadFile(m_files[row], StagedFilePath(m_stagingPath, row));
        Report([finished = OnFinished, row, reason] { finished(row, reason); });
        // One entry that fails fails the whole update: the rest would only be thrown away.
        if (!reason.isEmpty())
            return;
    }
}

void UpdateDownloader::Report(std::function<void()> call)
{
    // Queued to the window, so the call runs on the GUI thread, and not at all once the window is gone.
    if (QObject *window = m_window.data())
        QMetaObject::invokeMethod(window, std::move(call), Qt::QueuedConnection);
}

QString UpdateDownloader::DownloadFile(const PublishedFile &entry, const QString &stagedPath)
{
    const QString refused = QStringLiteral("文件名不可用，已拒绝");
    // A name that leads out of the program folder, or names the updater itself, is never written.
    if (LocalPathOf(entry.FileName, m_downToPath).isEmpty() || IsOwnExecutable(entry.FileName, m_downToPath))
        return refused;
    if (entry.FileType != FileEntryType())
        return QString(); // a folder: created when the update is put in place

    QFile file(stagedPath);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入临时文件：") + file.errorString();
    const HttpReply reply = HttpDownload(m_url + entry.FileName, file, [this] { return Terminated(); });
    // The last part of a download may still sit in the buffer: a disk that fills as it is written out must
    // fail the entry, never leave a short file that passes for whole. On the disk before it is renamed into
    // place, so a machine that stops right after never finds a hole where the program was.
    QString unwritten;
    const bool written = SyncFileToDisk(file, unwritten);
    file.close();
    if (!reply.Ok)
        return QStringLiteral("下载失败：") + reply.Error;
    if (!written || file.error() != QFileDevice::NoError)
        return QStringLiteral("无法写入临时文件：") + (written ? file.errorString() : unwritten);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取临时文件：") + file.errorString();
    if (IsCheckableMd5(entry.MD5)) {
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&file);
        if (md5.result().toHex() != entry.MD5.toLower().toLatin1())
            return QStringLiteral("MD5校验不一致");
        file.seek(0);
    }
    const bool program = LooksExecutable(file.read(4));
    file.close();
    if (program)
        MarkExecutable(stagedPath);
    return QString();
}
