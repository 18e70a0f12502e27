#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

// Where the download of list entry number index waits in the staging folder.
QString StagedFilePath(const QString &stagingPath, int index);

// One entry of an update run once it is complete: a downloaded file waiting in the staging folder, or a
// folder to create.
struct TStagedEntry {
    QString Target; // absolute path inside the program folder
    QString Staged; // the downloaded file in the staging folder; empty for a folder entry
};

// The staging folder of one update run, inside the program folder (so putting a file in place is a rename
// on the same file system). Downloads go here first; only when every entry is complete does Commit put them
// in place. The folder and whatever is left in it go when the object does.
class TUpdateStaging
{
  public:
    explicit TUpdateStaging(const QString &programFolder);

    bool IsValid() const { return FDir.isValid(); }
    QString ErrorString() const { return FDir.errorString(); }
    QString Path() const { return FDir.path(); }

    // Puts every entry in place, in order: a file by rename (an existing file is first moved aside), a folder
    // by creating it. When a step fails, every step before it is undone, so the program folder is as it was;
    // false with the reason in err.
    bool Commit(const QList<TStagedEntry> &entries, QString &err);

    // Removes staging folders that an earlier run left behind (it was killed before it could clean up).
    static void RemoveLeftovers(const QString &programFolder);

  private:
    QTemporaryDir FDir;
};
