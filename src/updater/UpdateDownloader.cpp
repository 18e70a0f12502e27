#include "updater/UpdateDownloader.h"

#include "core/UpdateStaging.h"
#include "platform/net/Http.h"
#include "platform/system/Programs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>

UpdateDownloader::UpdateDownloader(QString url, QString downToPath, QString stagingPath, PublishedFileList files)
    : m_url(std::move(url)), m_downToPath(std::move(downToPath)), m_stagingPath(std::move(stagingPath)),
      m_files(std::move(files))
{
}

void UpdateDownloader::run()
{
    for (int row = 0; row < m_files.size() && !m_stopped; ++row) {
        emit fileStarted(row);
        const QString reason = downloadFile(m_files[row], stagedFilePath(m_stagingPath, row));
        emit fileFinished(row, reason);
        // One entry that fails fails the whole update: the rest would only be thrown away.
        if (!reason.isEmpty())
            break;
    }
    QThread::currentThread()->quit();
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
    const HttpResult reply = httpDownload(m_url + entry.fileName, file, [this] { return m_stopped.load(); });
    // The last part of a download may still sit in the buffer: a disk that fills as it is written out must
    // fail the entry, never leave a short file that passes for whole. On the disk before it is renamed into
    // place, so a machine that stops right after never finds a hole where the program was.
    const Outcome synced = syncFileToDisk(file);
    const bool written = synced.goesOn();
    file.close();
    if (!reply.goesOn())
        return QStringLiteral("下载失败：") + reply.outcome().text();
    if (!written || file.error() != QFileDevice::NoError)
        return QStringLiteral("无法写入临时文件：") + (written ? file.errorString() : synced.text());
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
