#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One published file (or folder) of the update list.
struct PublishedFile {
    QString fileType; // "文件" for a file to download; anything else names a folder to create
    QString fileName; // relative to the program folder, "/" as the separator, URL-encoded UTF-8
    QString md5;      // checked when it is an MD5 (32 hexadecimal digits); "0" or empty: not checked
    QString fileSize; // shown only
};
using PublishedFileList = QList<PublishedFile>;

// The type of a list entry that is downloaded; every other type is a folder.
QString fileEntryType();

// How far an update run has got with one entry of the list.
enum class UpdateFileState { Waiting, Updating, Updated, Failed };
// What the list's status column says: "待更新", "正在更新", "更新完成", "更新失败".
QString updateFileStateText(UpdateFileState state);

// One row of the updater's list: a published entry and where the run stands with it.
struct UpdateFileRow {
    PublishedFile file;
    UpdateFileState state = UpdateFileState::Waiting;
    QString failure; // why the entry failed; empty unless it did

    bool isFile() const { return file.fileType == fileEntryType(); }
};

// The updater's list, in the order the platform published it. The window shows it; a run reads its entries
// here and notes here how each one went.
class UpdateFileRows
{
  public:
    // The published entries, each waiting.
    void setFiles(const PublishedFileList &files);

    bool isEmpty() const { return m_rows.isEmpty(); }
    int size() const { return int(m_rows.size()); }
    const UpdateFileRow &at(int row) const { return m_rows.at(row); }
    PublishedFileList files() const;

    void setState(int row, UpdateFileState state, const QString &failure = QString());
    // After a run that kept none of its new files in place: no entry counts as updated, and it waits again.
    void forgetUpdated();

  private:
    QList<UpdateFileRow> m_rows;
};

// The address with exactly one final "/" where it had none or one; "//" at the end loses one "/".
QString formatUrl(const QString &url);

// Whether the program's first argument asks for the update at once ("update" in any letter case).
bool isUpdateArgument(const QStringList &arguments);

// What the file-list reply gives: the records (every entry naming the updater's own executable left out) and
// the message to show, empty when there is none. folder is the program folder the names are read in.
struct UpdateFilesReply {
    PublishedFileList files;
    QString message;
    QString ownMd5; // the MD5 text of the first entry naming the updater's own executable; empty when none
};
UpdateFilesReply readUpdateFilesReply(const QByteArray &body, const QString &folder);

// The local path of a list entry: the name's URL encoding decoded (a "+" is a blank) as UTF-8, below folder.
// Empty when the name is empty, holds a NUL, or resolves to the folder itself or anything outside it: such a
// name is never written.
QString localPathOf(const QString &fileName, const QString &folder);

// Whether the entry names the updater's own executable in folder, however the name is written
// ("VantrelToolUpdate", "./VantrelToolUpdate", "%56antrelToolUpdate"): the updater never replaces itself.
bool isOwnExecutable(const QString &fileName, const QString &folder);

// Whether the list's MD5 text is one to check against the download: 32 hexadecimal digits. The platform
// sends "0" or an empty text for files it has no MD5 of.
bool isCheckableMd5(const QString &md5);

// Whether downloaded content is a program (an ELF executable or a script with "#!"), so it gets the
// executable bits.
bool looksExecutable(const QByteArray &content);

// Whether head, the first bytes of a downloaded file, starts an ELF program for this machine: the class, byte
// order and machine of the running program, and the type of an executable (fixed or position-independent).
bool isProgramForThisMachine(const QByteArray &head);
