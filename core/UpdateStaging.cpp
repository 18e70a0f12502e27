#include "core/UpdateStaging.h"

#include "core/UpdaterLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{

const QString StagingPrefix = QStringLiteral(".VantrelToolUpdate-staging-");
const QString JournalName = QStringLiteral("journal");

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A plain rename: atomic on one file system, and never a copy that could leave half a file behind.
bool RenamePath(const QString &from, const QString &to, QString &err)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    err = SystemError();
    return false;
}

// Whether anything is at path, a link that leads nowhere included.
bool Present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString CannotReplaceText(const QString &target, const QString &reason)
{
    return QStringLiteral("无法替换文件“%1”：%2").arg(QDir::toNativeSeparators(target), reason);
}

QString CannotCreateFolderText(const QString &folder)
{
    return QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder));
}

// What a commit moves where; the journal holds it. Target paths and folders are absolute here and relative to
// the program folder in the journal; Staged and Aside are names inside the staging folder.
struct PlannedFile {
    QString Target;
    QString Staged;
    QString Aside; // where the file at Target goes while the new one takes its place; empty when there was none
};
struct Plan {
    QList<PlannedFile> Files;
    QStringList Folders; // the folders the commit creates, each after its parent
    bool Placed = false; // every file is in place: what is left in the staging folder may go
};

QString CleanRoot(const QString &programFolder)
{
    return QDir::cleanPath(QDir(programFolder).absolutePath());
}

// The path below root that the journal's relative name stands for; empty when it would lead anywhere else.
QString BelowRoot(const QString &root, const QString &relative)
{
    const QString path = QDir::cleanPath(root + u'/' + relative);
    return !relative.isEmpty() && path.startsWith(root + u'/') ? path : QString();
}

bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/');
}

// A folder an undo has removed again has nothing left to sync; its parent, synced too, holds its removal.
bool SyncFolders(const QSet<QString> &folders, QString &err)
{
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir() && !SyncFolderToDisk(folder, err))
            return false;
    return true;
}

// The folders a plan touches: those of the targets, the staging folder and those holding created folders.
QSet<QString> TouchedFolders(const QString &staging, const Plan &plan)
{
    QSet<QString> folders{staging};
    for (const PlannedFile &file : plan.Files)
        folders.insert(QFileInfo(file.Target).path());
    for (const QString &folder : plan.Folders)
        folders.insert(QFileInfo(folder).path());
    return folders;
}

// Writes the journal so that it is either the old one or the new one whole, never a part. False, with the
// reason, when the journal on disk is still the old one (or none).
bool WriteJournal(const QString &staging, const QString &root, const Plan &plan, QString &err)
{
    const QDir rootDir(root);
    QJsonArray files;
    for (const PlannedFile &file : plan.Files)
        files.append(QJsonObject{{QStringLiteral("target"), rootDir.relativeFilePath(file.Target)},
                                 {QStringLiteral("staged"), file.Staged},
                                 {QStringLiteral("aside"), file.Aside}});
    QJsonArray folders;
    for (const QString &folder : plan.Folders)
        folders.append(rootDir.relativeFilePath(folder));
    const QByteArray text =
        QJsonDocument(
            QJsonObject{{QStringLiteral("state"), plan.Placed ? QStringLiteral("placed") : QStringLiteral("placing")},
                        {QStringLiteral("files"), files},
                        {QStringLiteral("folders"), folders}})
            .toJson();
    const QString journal = staging + u'/' + JournalName;
    QFile file(journal + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
        !SyncFileToDisk(file, err)) {
        if (err.isEmpty())
            err = file.errorString();
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        err = file.errorString();
        return false;
    }
    if (!RenamePath(file.fileName(), journal, err))
        return false;
    // Once renamed, the journal in the folder is the new one. Should the folder fail to sync after the files
    // are all in place, the mark that they are stays: undoing now, under a journal that may say "placed",
    // could leave originals that the next start throws away.
    QString reason;
    if (!SyncFolderToDisk(staging, reason) && !plan.Placed) {
        err = reason;
        return false;
    }
    return true;
}

bool ReadJournal(const QString &staging, const QString &root, Plan &plan, QString &err)
{
    QFile file(staging + u'/' + JournalName);
    if (!file.open(QIODevice::ReadOnly)) {
        err = file.errorString();
        return false;
    }
    const QJsonObject journal = QJsonDocument::fromJson(file.readAll()).object();
    err = QStringLiteral("更新记录“%1”无法读取").arg(QDir::toNativeSeparators(file.fileName()));
    const QString state = journal.value(QStringLiteral("state")).toString();
    if (state != QStringLiteral("placing") && state != QStringLiteral("placed"))
        return false;
    plan.Placed = state == QStringLiteral("placed");
    const QJsonArray files = journal.value(QStringLiteral("files")).toArray();
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const PlannedFile file{BelowRoot(root, entry.value(QStringLiteral("target")).toString()),
                               entry.value(QStringLiteral("staged")).toString(),
                               entry.value(QStringLiteral("aside")).toString()};
        if (file.Target.isEmpty() || !IsPlainName(file.Staged) || (!file.Aside.isEmpty() && !IsPlainName(file.Aside)))
            return false;
        plan.Files.append(file);
    }
    const QJsonArray folders = journal.value(QStringLiteral("folders")).toArray();
    for (const QJsonValue &value : folders) {
        const QString folder = BelowRoot(root, value.toString());
        if (folder.isEmpty())
            return false;
        plan.Folders.append(folder);
    }
    err.clear();
    return true;
}

// Works out what a commit of entries does, before anything is changed; false with the reason when an entry
// cannot be put in place at all.
bool MakePlan(const QString &root, const QList<StagedEntry> &entries, Plan &plan, QString &err)
{
    QSet<QString> planned;
    // Only the folders missing are noted, each after its parent: undoing removes those and no other.
    const auto addFolders = [&](const QString &folder) {
        QStringList missing;
        for (QString path = folder; path.startsWith(root + u'/'); path = QFileInfo(path).path()) {
            if (QFileInfo(path).isDir() || planned.contains(path))
                break;
            if (Present(path)) {
                err = CannotCreateFolderText(path);
                return false;
            }
            missing.prepend(path);
        }
        for (const QString &path : std::as_const(missing)) {
            planned.insert(path);
            plan.Folders.append(path);
        }
        return true;
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StagedEntry &entry = entries[i];
        const QString target = QDir::cleanPath(entry.Target);
        if (entry.Staged.isEmpty()) {
            if (!addFolders(target))
                return false;
            continue;
        }
        if (!addFolders(QFileInfo(target).path()))
            return false;
        const QFileInfo info(target);
        if ((info.isDir() && !info.isSymLink()) || planned.contains(target)) {
            err = CannotReplaceText(target, QStringLiteral("它是一个文件夹"));
            return false;
        }
        plan.Files.append({target, QFileInfo(entry.Staged).fileName(),
                           Present(target) ? QStringLiteral("old-") + QString::number(i) : QString()});
    }
    return true;
}

bool Execute(const QString &staging, const Plan &plan, const UpdateStaging::KillPoint &killPoint, QString &err)
{
    for (const QString &folder : plan.Folders) {
        if (!QDir().mkdir(folder)) {
            err = CannotCreateFolderText(folder);
            return false;
        }
    }
    QString reason;
    for (qsizetype i = 0; i < plan.Files.size(); ++i) {
        const PlannedFile &file = plan.Files[i];
        if (!file.Aside.isEmpty() && !RenamePath(file.Target, staging + u'/' + file.Aside, reason)) {
            err = CannotReplaceText(file.Target, reason);
            return false;
        }
        if (killPoint)
            killPoint("aside", i);
        if (!RenamePath(staging + u'/' + file.Staged, file.Target, reason)) {
            err = CannotReplaceText(file.Target, reason);
            return false;
        }
    }
    if (killPoint)
        killPoint("placed", -1);
    return SyncFolders(TouchedFolders(staging, plan), err);
}

// Puts back what the plan changed, from whatever point it got to: it may run again after it was itself cut
// short. Every original is tried even when one fails; false with the first reason.
bool Undo(const QString &staging, const Plan &plan, QString &err)
{
    bool ok = true;
    const auto failed = [&](const QString &target, const QString &reason) {
        if (ok)
            err = QStringLiteral("无法恢复文件“%1”：%2").arg(QDir::toNativeSeparators(target), reason);
        ok = false;
    };
    for (auto file = plan.Files.crbegin(); file != plan.Files.crend(); ++file) {
        QString reason;
        if (!file->Aside.isEmpty()) {
            // The original is still aside: it takes its place back, over a new file already there.
            const QString aside = staging + u'/' + file->Aside;
            if (Present(aside) && !RenamePath(aside, file->Target, reason))
                failed(file->Target, reason);
        } else if (!Present(staging + u'/' + file->Staged) && Present(file->Target)) {
            // There was no file before, and the new one has left the staging folder: it is the one in place.
            if (::unlink(QFile::encodeName(file->Target).constData()) != 0)
                failed(file->Target, SystemError());
        }
    }
    // A folder goes only while empty; one that is not is no loss and stays.
    for (auto folder = plan.Folders.crbegin(); folder != plan.Folders.crend(); ++folder)
        QDir().rmdir(*folder);
    QString reason;
    if (!SyncFolders(TouchedFolders(staging, plan), reason) && ok) {
        err = reason;
        ok = false;
    }
    return ok;
}

} // namespace

QString StagedFilePath(const QString &stagingPath, int index)
{
    return stagingPath + QStringLiteral("/file-") + QString::number(index);
}

bool SyncFileToDisk(QFileDevice &file, QString &err)
{
    if (!file.flush()) {
        err = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        err = SystemError();
        return false;
    }
    return true;
}

bool SyncFolderToDisk(const QString &path, QString &err)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = SystemError();
        return false;
    }
    // A file system that cannot sync a folder says EINVAL: there is nothing more to ask of it.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        err = SystemError();
    ::close(fd);
    return synced;
}

QString UndoFailedText(const StagingResult &result)
{
    return QStringLiteral("更新失败，且未能恢复原来的文件，程序文件夹可能不完整！\n"
                          "原来的文件保存在“%1”中，请勿删除该文件夹。\n%2")
        .arg(QDir::toNativeSeparators(result.KeptFolder), result.Error);
}

UpdateStaging::UpdateStaging(const QString &programFolder)
    : m_programFolder(CleanRoot(programFolder)),
      m_dir(m_programFolder + u'/' + StagingPrefix + QStringLiteral("XXXXXX"))
{
}

StagingResult UpdateStaging::Commit(const QList<StagedEntry> &entries)
{
    StagingResult result;
    result.Ok = false;
    Plan plan;
    if (!MakePlan(m_programFolder, entries, plan, result.Error))
        return result;
    // From the journal on, the staging folder may hold the program's own files: nothing may remove it by
    // accident, an error thrown half way included.
    m_dir.setAutoRemove(false);
    if (!WriteJournal(m_dir.path(), m_programFolder, plan, result.Error)) {
        m_dir.setAutoRemove(true);
        return result;
    }
    if (Execute(m_dir.path(), plan, KillPointForTests, result.Error)) {
        plan.Placed = true;
        if (WriteJournal(m_dir.path(), m_programFolder, plan, result.Error)) {
            if (KillPointForTests)
                KillPointForTests("noted", -1);
            m_dir.setAutoRemove(true);
            result.Ok = true;
            return result;
        }
    }
    QString reason;
    if (Undo(m_dir.path(), plan, reason)) {
        m_dir.setAutoRemove(true);
        return result;
    }
    result.UndoFailed = true;
    result.KeptFolder = m_dir.path();
    result.Error += u'\n' + reason;
    return result;
}

StagingResult UpdateStaging::RecoverLeftovers(const QString &programFolder)
{
    StagingResult result;
    const QString root = CleanRoot(programFolder);
    const QStringList leftovers =
        QDir(root).entryList({StagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers) {
        const QString staging = root + u'/' + name;
        // Without a journal the run never touched the program folder: what is there are only downloads.
        if (Present(staging + u'/' + JournalName)) {
            Plan plan;
            QString err;
            if (!ReadJournal(staging, root, plan, err) || (!plan.Placed && !Undo(staging, plan, err))) {
                if (result.Ok) {
                    result.Ok = false;
                    result.UndoFailed = true;
                    result.KeptFolder = staging;
                    result.Error = err;
                }
                continue;
            }
        }
        QDir(staging).removeRecursively();
    }
    return result;
}

StagingResult RecoverInterruptedUpdate(const QString &programFolder)
{
    const UpdaterLock lock(programFolder);
    if (!lock.Held())
        return {};
    return UpdateStaging::RecoverLeftovers(programFolder);
}
