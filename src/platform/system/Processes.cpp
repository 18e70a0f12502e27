#include "platform/system/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <unistd.h>

namespace
{

// The fields of /proc/<pid>/stat after the name in parentheses (which may itself hold blanks or ")").
qint64 parentPid(const QString &procDir)
{
    QFile stat(procDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

QString shortName(const QString &procDir)
{
    QFile comm(procDir + QStringLiteral("/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
}

// The real user id from the "Uid:" line of /proc/<pid>/status (real, effective, saved, file system).
qint64 realUserId(const QString &procDir)
{
    QFile status(procDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report no size, so the text is read whole rather than line by line up to an end.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const qint64 uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

} // namespace

QList<ProcessEntry> processList(qint64 onlyChildrenOf)
{
    QList<ProcessEntry> list;
    const qint64 parent = onlyChildrenOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString dir = QStringLiteral("/proc/") + entry;
        if (parent != 0 && parentPid(dir) != parent)
            continue;
        ProcessEntry process;
        process.pid = pid;
        // The link names the running executable; a file replaced since then shows " (deleted)" after it.
        QString path = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
        if (path.endsWith(QStringLiteral(" (deleted)")))
            path.chop(10);
        process.exePath = path;
        // Processes of other users hide their link; their short name (at most 15 bytes) stands in.
        process.exeName = path.isEmpty() ? shortName(dir) : QFileInfo(path).fileName();
        if (process.exeName.isEmpty())
            continue;
        process.userId = realUserId(dir);
        list.append(process);
    }
    return list;
}

bool terminateProcessById(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}
