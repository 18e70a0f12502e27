#pragma once

#include "platform/base/Outcome.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class QFileDevice;

// Where the download of list entry number index waits in the staging folder.
QString stagedFilePath(const QString &stagingPath, int index);

// One entry of an update run once it is complete: a downloaded file waiting in the staging folder, or a
// folder to create.
struct StagedEntry {
    QString target; // absolute path inside the program folder
    QString staged; // the downloaded file in the staging folder; empty for a folder entry
};

// Writes out what the file still buffers and has the system put its data on the disk; a failure stops with the
// default error whose text is the reason. A file renamed into place after this is whole even when the machine
// stops right after.
Outcome syncFileToDisk(QFileDevice &file);
// Has the system put the folder's entries (files added, renamed or removed) on the disk; stops as
// syncFileToDisk does.
Outcome syncFolderToDisk(const QString &path);

// How putting an update in place, or finishing one that was cut short, ended.
struct StagingResult {
    // Go on, or the default error whose text is the reason the update could not be put in place.
    Outcome outcome = Outcome::goOn();
    // The replacement failed and could not be undone either: the program folder may be incomplete, and the
    // files it had before wait in KeptFolder, which is kept for that reason.
    bool undoFailed = false;
    QString keptFolder;
};

// What the dealer is told when a replacement could be neither completed nor undone.
QString undoFailedText(const StagingResult &result);

// The staging folder of one update run, inside the program folder (so putting a file in place is a rename
// on the same file system). Downloads go here first; only when every entry is complete does Commit put them
// in place. The folder and whatever is left in it go when the object does, unless it keeps originals that
// could not be put back.
class UpdateStaging
{
  public:
    explicit UpdateStaging(const QString &programFolder);

    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    QString path() const { return m_dir.path(); }

    // Puts every entry in place: the folders missing, then each file by rename (an existing file is first
    // moved aside into the staging folder). Before the first change, a journal in the staging folder says what
    // moves where, so a run killed half way is finished or undone by recoverLeftovers at the next start. When a
    // step fails, every step before it is undone and the program folder is as it was; when the undo fails as
    // well, the result says so and the staging folder with the originals stays.
    StagingResult commit(const QList<StagedEntry> &entries);

    // Finishes or undoes what runs killed half way left in programFolder, then removes their staging folders.
    // A folder whose originals cannot be put back is kept, and the result says so. The caller holds the
    // updater lock, so no running update is touched.
    static StagingResult recoverLeftovers(const QString &programFolder);

    // Test hook of this staging: called with "aside" and the entry's index once the file at its target (if any)
    // has been moved out of the way and before the new one takes its place; with "placed" and -1 once every
    // file is in place, before the journal says so; with "noted" and -1 once it does. A hook that throws
    // leaves the folders as a kill at that moment would.
    using KillPoint = std::function<void(const char *point, qsizetype index)>;
    KillPoint killPointForTests;

  private:
    QString m_programFolder;
    QTemporaryDir m_dir;
};

// For the main program's start: recoverLeftovers while holding the updater lock; when an updater holds it,
// nothing is touched.
StagingResult recoverInterruptedUpdate(const QString &programFolder);
