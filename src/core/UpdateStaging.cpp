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

// A step of the staging that failed: the default error, its text the reason.
Outcome failed(const QString &reason)
{
    return Outcome::defaultError(reason);
}

Outcome systemError()
{
    return failed(QString::fromLocal8Bit(std::strerror(errno)));
}

// A plain rename: atomic on one file system, and never a copy that could leave half a file behind.
Outcome renamePath(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return Outcome::goOn();
    return systemError();
}

// Whether anything is at path, a link that leads nowhere included.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString cannotReplaceText(const QString &target, const QString &reason)
{
    return QStringLiteral("无法替换文件“%1”：%2").arg(QDir::toNativeSeparators(target), reason);
}

QString cannotCreateFolderText(const QString &folder)
{
    return QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder));
}

// What a commit moves where; the journal holds it. Target paths and folders are absolute here and relative to
// the program folder in the journal; Staged and Aside are names inside the staging folder.
struct PlannedFile {
    QString target;
    QString staged;
    QString aside; // where the file at Target goes while the new one takes its place; empty when there was none
};
struct Plan {
    QList<PlannedFile> files;
    QStringList folders; // the folders the commit creates, each after its parent
    bool placed = false; // every file is in place: what is left in the staging folder may go
};

QString cleanRoot(const QString &programFolder)
{
    return QDir::cleanPath(QDir(programFolder).absolutePath());
}

// The path below root that the journal's relative name stands for; empty when it would lead anywhere else.
QString belowRoot(const QString &root, const QString &relative)
{
    const QString path = QDir::cleanPath(root + u'/' + relative);
    return !relative.isEmpty() && path.startsWith(root + u'/') ? path : QString();
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/');
}

// A folder an undo has removed again has nothing left to sync; its parent, synced too, holds its removal.
Outcome syncFolders(const QSet<QString> &folders)
{
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir())
            if (Outcome synced = syncFolderToDisk(folder); !synced.goesOn())
                return synced;
    return Outcome::goOn();
}

// The folders a plan touches: those of the targets, the staging folder and those holding created folders.
QSet<QString> touchedFolders(const QString &staging, const Plan &plan)
{
    QSet<QString> folders{staging};
    for (const PlannedFile &file : plan.files)
        folders.insert(QFileInfo(file.target).path());
    for (const QString &folder : plan.folders)
        folders.insert(QFileInfo(folder).path());
    return folders;
}

// Writes the journal so that it is either the old one or the new one whole, never a part. Stops, with the
// reason, when the journal on disk is still the old one (or none).
Outcome writeJournal(const QString &staging, const QString &root, const Plan &plan)
{
    const QDir rootDir(root);
    QJsonArray files;
    for (const PlannedFile &file : plan.files)
        files.append(QJsonObject{{QStringLiteral("target"), rootDir.relativeFilePath(file.target)},
                                 {QStringLiteral("staged"), file.staged},
                                 {QStringLiteral("aside"), file.aside}});
    QJsonArray folders;
    for (const QString &folder : plan.folders)
        folders.append(rootDir.relativeFilePath(folder));
    const QByteArray text =
        QJsonDocument(
            QJsonObject{{QStringLiteral("state"), plan.placed ? QStringLiteral("placed") : QStringLiteral("placing")},
                        {QStringLiteral("files"), files},
                        {QStringLiteral("folders"), folders}})
            .toJson();
    const QString journal = staging + u'/' + JournalName;
    QFile file(journal + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return failed(file.errorString());
    if (Outcome synced = syncFileToDisk(file); !synced.goesOn())
        return synced;
    file.close();
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (Outcome renamed = renamePath(file.fileName(), journal); !renamed.goesOn())
        return renamed;
    // Once renamed, the journal in the folder is the new one. Should the folder fail to sync after the files
    // are all in place, the mark that they are stays: undoing now, under a journal that may say "placed",
    // could leave originals that the next start throws away.
    if (Outcome synced = syncFolderToDisk(staging); !synced.goesOn() && !plan.placed)
        return synced;
    return Outcome::goOn();
}

Result<Plan> readJournal(const QString &staging, const QString &root)
{
    QFile file(staging + u'/' + JournalName);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QJsonObject journal = QJsonDocument::fromJson(file.readAll()).object();
    const Outcome unreadable =
        failed(QStringLiteral("更新记录“%1”无法读取").arg(QDir::toNativeSeparators(file.fileName())));
    const QString state = journal.value(QStringLiteral("state")).toString();
    if (state != QStringLiteral("placing") && state != QStringLiteral("placed"))
        return unreadable;
    Plan plan;
    plan.placed = state == QStringLiteral("placed");
    const QJsonArray files = journal.value(QStringLiteral("files")).toArray();
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const PlannedFile file{belowRoot(root, entry.value(QStringLiteral("target")).toString()),
                               entry.value(QStringLiteral("staged")).toString(),
                               entry.value(QStringLiteral("aside")).toString()};
        if (file.target.isEmpty() || !isPlainName(file.staged) || (!file.aside.isEmpty() && !isPlainName(file.aside)))
            return unreadable;
        plan.files.append(file);
    }
    const QJsonArray folders = journal.value(QStringLiteral("folders")).toArray();
    for (const QJsonValue &value : folders) {
        const QString folder = belowRoot(root, value.toString());
        if (folder.isEmpty())
            return unreadable;
        plan.folders.append(folder);
    }
    return plan;
}

// Works out what a commit of entries does, before anything is changed; stops with the reason when an entry
// cannot be put in place at all.
Result<Plan> makePlan(const QString &root, const QList<StagedEntry> &entries)
{
    Plan plan;
    QSet<QString> planned;
    // Only the folders missing are noted, each after its parent: undoing removes those and no other.
    const auto addFolders = [&](const QString &folder) {
        QStringList missing;
        for (QString path = folder; path.startsWith(root + u'/'); path = QFileInfo(path).path()) {
            if (QFileInfo(path).isDir() || planned.contains(path))
                break;
            if (present(path))
                return failed(cannotCreateFolderText(path));
            missing.prepend(path);
        }
        for (const QString &path : std::as_const(missing)) {
            planned.insert(path);
            plan.folders.append(path);
        }
        return Outcome::goOn();
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StagedEntry &entry = entries[i];
        const QString target = QDir::cleanPath(entry.target);
        if (entry.staged.isEmpty()) {
            if (Outcome added = addFolders(target); !added.goesOn())
                return added;
            continue;
        }
        if (Outcome added = addFolders(QFileInfo(target).path()); !added.goesOn())
            return added;
        const QFileInfo info(target);
        if ((info.isDir() && !info.isSymLink()) || planned.contains(target))
            return failed(cannotReplaceText(target, QStringLiteral("它是一个文件夹")));
        plan.files.append({target, QFileInfo(entry.staged).fileName(),
                           present(target) ? QStringLiteral("old-") + QString::number(i) : QString()});
    }
    return plan;
}

Outcome applyPlan(const QString &staging, const Plan &plan, const UpdateStaging::KillPoint &killPoint)
{
    for (const QString &folder : plan.folders)
        if (!QDir().mkdir(folder))
            return failed(cannotCreateFolderText(folder));
    for (qsizetype i = 0; i < plan.files.size(); ++i) {
        const PlannedFile &file = plan.files[i];
        if (!file.aside.isEmpty())
            if (Outcome moved = renamePath(file.target, staging + u'/' + file.aside); !moved.goesOn())
                return failed(cannotReplaceText(file.target, moved.text()));
        if (killPoint)
            killPoint("aside", i);
        if (Outcome placed = renamePath(staging + u'/' + file.staged, file.target); !placed.goesOn())
            return failed(cannotReplaceText(file.target, placed.text()));
    }
    if (killPoint)
        killPoint("placed", -1);
    return syncFolders(touchedFolders(staging, plan));
}

// Puts back what the plan changed, from whatever point it got to: it may run again after it was itself cut
// short. Every original is tried even when one fails; stops with the first reason.
Outcome undo(const QString &staging, const Plan &plan)
{
    Outcome undone = Outcome::goOn();
    const auto notRestored = [&](const QString &target, const Outcome &reason) {
        if (undone.goesOn())
            undone =
                failed(QStringLiteral("无法恢复文件“%1”：%2").arg(QDir::toNativeSeparators(target), reason.text()));
    };
    for (auto file = plan.files.crbegin(); file != plan.files.crend(); ++file) {
        if (!file->aside.isEmpty()) {
            // The original is still aside: it takes its place back, over a new file already there.
            const QString aside = staging + u'/' + file->aside;
            if (present(aside))
                if (Outcome back = renamePath(aside, file->target); !back.goesOn())
                    notRestored(file->target, back);
        } else if (!present(staging + u'/' + file->staged) && present(file->target)) {
            // There was no file before, and the new one has left the staging folder: it is the one in place.
            if (::unlink(QFile::encodeName(file->target).constData()) != 0)
                notRestored(file->target, systemError());
        }
    }
    // A folder goes only while empty; one that is not is no loss and stays.
    for (auto folder = plan.folders.crbegin(); folder != plan.folders.crend(); ++folder)
        QDir().rmdir(*folder);
    if (Outcome synced = syncFolders(touchedFolders(staging, plan)); !synced.goesOn() && undone.goesOn())
        return synced;
    return undone;
}

} // namespace

QString stagedFilePath(const QString &stagingPath, int index)
{
    return stagingPath + QStringLiteral("/file-") + QString::number(index);
}

Outcome syncFileToDisk(QFileDevice &file)
{
    if (!file.flush())
        return failed(file.errorString());
    if (::fsync(file.handle()) != 0)
        return systemError();
    return Outcome::goOn();
}

Outcome syncFolderToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    // A file system that cannot sync a folder says EINVAL: there is nothing more to ask of it.
    const Outcome synced = (::fsync(fd) == 0 || errno == EINVAL) ? Outcome::goOn() : systemError();
    ::close(fd);
    return synced;
}

QString undoFailedText(const StagingResult &result)
{
    return QStringLiteral("更新失败，且未能恢复原来的文件，程序文件夹可能不完整！\n"
                          "原来的文件保存在“%1”中，请勿删除该文件夹。\n%2")
        .arg(QDir::toNativeSeparators(result.keptFolder), result.outcome.text());
}

UpdateStaging::UpdateStaging(const QString &programFolder)
    : m_programFolder(cleanRoot(programFolder)),
      m_dir(m_programFolder + u'/' + StagingPrefix + QStringLiteral("XXXXXX"))
{
}

StagingResult UpdateStaging::commit(const QList<StagedEntry> &entries)
{
    StagingResult result;
    Result<Plan> made = makePlan(m_programFolder, entries);
    if (result.outcome = made.outcome(); !result.outcome.goesOn())
        return result;
    Plan &plan = *made;
    // From the journal on, the staging folder may hold the program's own files: nothing may remove it by
    // accident, an error thrown half way included.
    m_dir.setAutoRemove(false);
    if (result.outcome = writeJournal(m_dir.path(), m_programFolder, plan); !result.outcome.goesOn()) {
        m_dir.setAutoRemove(true);
        return result;
    }
    if (result.outcome = applyPlan(m_dir.path(), plan, killPointForTests); result.outcome.goesOn()) {
        plan.placed = true;
        if (result.outcome = writeJournal(m_dir.path(), m_programFolder, plan); result.outcome.goesOn()) {
            if (killPointForTests)
                killPointForTests("noted", -1);
            m_dir.setAutoRemove(true);
            return result;
        }
    }
    const Outcome undone = undo(m_dir.path(), plan);
    if (undone.goesOn()) {
        m_dir.setAutoRemove(true);
        return result;
    }
    result.undoFailed = true;
    result.keptFolder = m_dir.path();
    result.outcome = failed(result.outcome.text() + u'\n' + undone.text());
    return result;
}

StagingResult UpdateStaging::recoverLeftovers(const QString &programFolder)
{
    StagingResult result;
    const QString root = cleanRoot(programFolder);
    const QStringList leftovers =
        QDir(root).entryList({StagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers) {
        const QString staging = root + u'/' + name;
        // Without a journal the run never touched the program folder: what is there are only downloads.
        if (present(staging + u'/' + JournalName)) {
            const Result<Plan> plan = readJournal(staging, root);
            // A run that placed every file is done; one that did not is undone.
            Outcome finished = plan.outcome();
            if (plan.goesOn() && !plan->placed)
                finished = undo(staging, *plan);
            if (!finished.goesOn()) {
                if (result.outcome.goesOn()) {
                    result.outcome = finished;
                    result.undoFailed = true;
                    result.keptFolder = staging;
                }
                continue;
            }
        }
        QDir(staging).removeRecursively();
    }
    return result;
}

StagingResult recoverInterruptedUpdate(const QString &programFolder)
{
    const UpdaterLock lock(programFolder);
    if (!lock.held())
        return {};
    return UpdateStaging::recoverLeftovers(programFolder);
}
