#include "updater/UpdateDownloader.h"

#include "core/UpdateStaging.h"
#include "platform/net/Http.h"
#include "platform/system/Programs.h"

#include <QCryptographicHash>
#include <QFile>

UpdateDownloader::UpdateDownloader() = default;

UpdateDownloader::~UpdateDownloader()
{
    terminateAndWait();
}

void UpdateDownloader::doWork()
{
    // The calls carry copies of the callbacks: they may run after this thread object is gone.
    for (int row = 0; row < m_files.size() && !terminated(); ++row) {
        report([started = onStarted, row] { started(row); });
        const QString reason = downloadFile(m_files[row], stagedFilePath(m_stagingPath, row));
        report([finished = onFinished, row, reason] { finished(row, reason); });
        // One entry that fails fails the whole update: the rest would only be thrown away.
        if (!reason.isEmpty())
            return;
    }
}

void UpdateDownloader::report(std::function<void()> call)
{
    // Queued to the window, so the call runs on the GUI thread, and not at all once the window is gone.
    if (QObject *window = m_window.data())
        QMetaObject::invokeMethod(window, std::move(call), Qt::QueuedConnection);
}

QString UpdateDownloader::downloadFile(const PublishedFile &entry, const QString &stagedPath)
{
    const QString refused = QStringLiteral("文件名不可用，已拒绝");
    // A name that leads out of the program folder, or names the updater itself, is never written.
    if (localPathOf(entry.fileName, m_downToPath).isEmpty() || isOwnExecutable(entry.fileName, m_downToPath))
        return refused;
    if (entry.fileType != fileEntryType())
        return QString(); // a folder: created when the update is put in place

    QFile file(stagedPath);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入临时文件：") + file.errorString();
    const HttpReply reply = httpDownload(m_url + entry.fileName, file, [this] { return terminated(); });
    // The last part of a download may still sit in the buffer: a disk that fills as it is written out must
    // fail the entry, never leave a short file that passes for whole. On the disk before it is renamed into
    // place, so a machine that stops right after never finds a hole where the program was.
    QString unwritten;
    const bool written = syncFileToDisk(file, unwritten);
    file.close();
    if (!reply.ok)
        return QStringLiteral("下载失败：") + reply.error;
    if (!written || file.error() != QFileDevice::NoError)
        return QStringLiteral("无法写入临时文件：") + (written ? file.errorString() : unwritten);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取临时文件：") + file.errorString();
    if (isCheckableMd5(entry.md5)) {
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&file);
        if (md5.result().toHex() != entry.md5.toLower().toLatin1())
            return QStringLiteral("MD5校验不一致");
        file.seek(0);
    }
    const bool program = looksExecutable(file.read(4));
    file.close();
    if (program)
        markExecutable(stagedPath);
    return QString();
}
