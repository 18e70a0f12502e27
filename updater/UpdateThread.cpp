/*
 * Writes one update-list entry into the program folder on behalf of a worker thread: Execute hands
 * DoDownload to Synchronize, DownloadFile creates the folder or fetches and replaces the file, and
 * on success DoDownload sets DownFinished, raises the shared UpdatedCount under UpdateLock and
 * notifies FWindow. KillTask separately ends running copies of a program matched by name or path.
 */
#include "updater/UpdateThread.h"

#include "platform/net/Http.h"
#include "platform/winapi/Processes.h"
#include "platform/winapi/Shell.h"
#include "updater/uVantrelToolUpdate.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

TUpdateThread::TUpdateThread() = default;

TUpdateThread::~TUpdateThread()
{
    TerminateAndWait();
}

void TUpdateThread::Execute()
{
    if (!Terminated())
        Synchronize([this] { DoDownload(); });
}

void TUpdateThread::DoDownload()
{
    if (!DownloadFile(FFileName))
        return;
    DownFinished = true;
    {
        std::lock_guard guard(UpdateLock);
        ++UpdatedCount;
    }
    // Sent only after the count is raised, so the window sees this entry counted; a failed entry
    // sends nothing.
    SendMessage(FWindow, WM_UPDATEFILEDONE, 0, 0);
}

bool TUpdateThread::DownloadFile(const QString &name)
{
    // A name that leads out of the program folder is never written, whatever the server lists.
    const QString localPath = LocalPathOf(name, FDownToPath);
    if (localPath.isEmpty())
        return false;
    if (FFileType != FileEntryType())
        return QDir().mkpath(localPath);

    const THttpReply reply = HttpGet(FURL + name);
    if (!reply.Ok)
        return false;
    if (!QDir().mkpath(QFileInfo(localPath).absolutePath()))
        return false;
    // The old file stays whole until the new one has been written completely.
    QSaveFile file(localPath);
    // After a short write or failed commit, the uncommitted QSaveFile discards its temporary file
    // and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(reply.Body) != reply.Body.size() || !file.commit())
        return false;
    if (LooksExecutable(reply.Body))
        MarkExecutable(localPath);
    return true;
}

bool KillTask(const QString &exeName)
{
    const QString wanted = exeName.toUpper();
    bool result = false;
    const QList<TProcessEntry> processes = ProcessList();
    for (const TProcessEntry &process : processes) {
        if (process.ExeName.toUpper() == wanted || process.ExePath.toUpper() == wanted)
            result = TerminateProcessById(process.Pid);
    }
    return result;
}
