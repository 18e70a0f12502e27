/*
 * Puts staged update files into the program folder as one all-or-nothing step. Commit walks the
 * entries in order: it creates folders, moves any existing target aside into the staging folder,
 * then renames the staged file over the target. Each completed step is logged as a TCommitStep,
 * and on the first failure Undo replays that log backwards. The staging folder is a QTemporaryDir
 * with a fixed prefix inside the program folder, so RemoveLeftovers can find it by that prefix.
 */
#include "updater/UpdateStaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// The constructor and RemoveLeftovers both use this prefix; a folder from an earlier run is found
// only if the prefix stays the same.
const QString StagingPrefix = QStringLiteral(".VantrelToolUpdate-staging-");

// One done step of a commit and how to undo it.
struct TCommitStep {
    enum TKind { CreatedFolder, MovedAside, Placed } Kind;
    QString Path;  // the folder created, or the target
    QString Aside; // where the old file went (MovedAside)
};

// A plain rename: atomic on one file system, and never a copy that could leave half a file behind.
bool RenamePath(const QString &from, const QString &to, QString &err)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // errno is read right after the failing call, before anything else can change it.
    err = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void Undo(const QList<TCommitStep> &steps)
{
    QString ignored;
    // Steps are undone in reverse: a file placed in a new folder is removed before the folder, and
    // an old file moves back only after the new file at its path is gone.
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        switch (step->Kind) {
        case TCommitStep::Placed: QFile::remove(step->Path); break;
        case TCommitStep::MovedAside: RenamePath(step->Aside, step->Path, ignored); break;
        // rmpath also removes the parent folders mkpath may have created, each one only while it
        // is empty.
        case TCommitStep::CreatedFolder: QDir().rmpath(step->Path); break; // only while empty
        }
    }
}

// Makes sure the folder exists, logging it when it had to be created.
bool EnsureFolder(const QString &path, QList<TCommitStep> &steps, QString &err)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // Anything already at the path that is not a folder is refused rather than replaced; a
    // dangling symlink makes exists() false, hence the isSymLink check.
    if (info.exists() || info.isSymLink() || !QDir().mkpath(path)) {
        err = QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(path));
        return false;
    }
    steps.append({TCommitStep::CreatedFolder, path, {}});
    return true;
}

bool PlaceFile(const TStagedEntry &entry, const QString &aside, QList<TCommitStep> &steps, QString &err)
{
    if (!EnsureFolder(QFileInfo(entry.Target).absolutePath(), steps, err))
        return false;
    const QFileInfo target(entry.Target);
    QString reason;
    // A symlink to a folder is not refused: the link itself is moved aside and replaced.
    if (target.isDir() && !target.isSymLink()) {
        err = QStringLiteral("无法替换文件“%1”：它是一个文件夹").arg(QDir::toNativeSeparators(entry.Target));
        return false;
    }
    if (target.exists() || target.isSymLink()) {
        if (!RenamePath(entry.Target, aside, reason)) {
            err = QStringLiteral("无法替换文件“%1”：%2").arg(QDir::toNativeSeparators(entry.Target), reason);
            return false;
        }
        // The step is logged only after the rename succeeded, so Undo never moves back what was
        // never moved.
        steps.append({TCommitStep::MovedAside, entry.Target, aside});
    }
    if (!RenamePath(entry.Staged, entry.Target, reason)) {
        err = QStringLiteral("无法替换文件“%1”：%2").arg(QDir::toNativeSeparators(entry.Target), reason);
        return false;
    }
    steps.append({TCommitStep::Placed, entry.Target, {}});
    return true;
}

} // namespace

// QTemporaryDir replaces the XXXXXX with random characters when it creates the folder.
TUpdateStaging::TUpdateStaging(const QString &programFolder)
    : FDir(QDir(programFolder).filePath(StagingPrefix + QStringLiteral("XXXXXX")))
{
}

QString StagedFilePath(const QString &stagingPath, int index)
{
    // Entry 3 is staged at "<staging>/file-3"; the index is the entry's row in the published list.
    return stagingPath + QStringLiteral("/file-") + QString::number(index);
}

bool TUpdateStaging::Commit(const QList<TStagedEntry> &entries, QString &err)
{
    QList<TCommitStep> steps;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TStagedEntry &entry = entries[i];
        const bool done =
            entry.Staged.isEmpty()
                ? EnsureFolder(entry.Target, steps, err)
                : PlaceFile(entry, FDir.filePath(QStringLiteral("old-") + QString::number(i)), steps, err);
        if (!done) {
            Undo(steps);
            return false;
        }
    }
    return true;
}

void TUpdateStaging::RemoveLeftovers(const QString &programFolder)
{
    const QDir folder(programFolder);
    // QDir::Hidden is needed because the prefix starts with a dot.
    const QStringList leftovers =
        folder.entryList({StagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers)
        QDir(folder.filePath(name)).removeRecursively();
}
