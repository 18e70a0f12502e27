#include "core/UpdateFiles.h"

#include "core/ReplyEnvelope.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace
{

// What makes an ELF file run on a machine: its class and byte order (e_ident[4], [5]) and its machine
// (e_machine, bytes 18 and 19); empty when head is no ELF header.
QByteArray elfIdentity(const QByteArray &head)
{
    if (head.size() < 20 || !head.startsWith("\x7f"
                                             "ELF"))
        return QByteArray();
    return head.mid(4, 2) + head.mid(18, 2);
}

// The identity of the running program, which is built for this machine.
QByteArray ownElfIdentity()
{
    static const QByteArray identity = [] {
        QFile self(QStringLiteral("/proc/self/exe"));
        return self.open(QIODevice::ReadOnly) ? elfIdentity(self.read(20)) : QByteArray();
    }();
    return identity;
}

} // namespace

QString fileEntryType()
{
    return QStringLiteral("文件");
}

QString updateFileStateText(UpdateFileState state)
{
    switch (state) {
    case UpdateFileState::Waiting: return QStringLiteral("待更新");
    case UpdateFileState::Updating: return QStringLiteral("正在更新");
    case UpdateFileState::Updated: return QStringLiteral("更新完成");
    case UpdateFileState::Failed: return QStringLiteral("更新失败");
    }
    return QString();
}

void UpdateFileRows::setFiles(const PublishedFileList &files)
{
    m_rows.clear();
    for (const PublishedFile &file : files)
        m_rows.append({file, UpdateFileState::Waiting, QString()});
}

PublishedFileList UpdateFileRows::files() const
{
    PublishedFileList files;
    for (const UpdateFileRow &row : m_rows)
        files.append(row.file);
    return files;
}

void UpdateFileRows::setState(int row, UpdateFileState state, const QString &failure)
{
    m_rows[row].state = state;
    m_rows[row].failure = state == UpdateFileState::Failed ? failure : QString();
}

void UpdateFileRows::forgetUpdated()
{
    for (UpdateFileRow &row : m_rows)
        if (row.state == UpdateFileState::Updated)
            row.state = UpdateFileState::Waiting;
}

QString formatUrl(const QString &url)
{
    if (url.endsWith(QStringLiteral("//")))
        return url.chopped(1);
    if (!url.endsWith(u'/'))
        return url + u'/';
    return url;
}

bool isUpdateArgument(const QStringList &arguments)
{
    // arguments holds the program's own name first, as the application's argument list does.
    return arguments.size() > 1 && arguments.at(1).toLower() == QStringLiteral("update");
}

UpdateFilesReply readUpdateFilesReply(const QByteArray &body, const QString &folder)
{
    const QString failed = QStringLiteral("获取更新文件失败！");
    UpdateFilesReply result;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.contains(QStringLiteral("success"))) {
        result.message = failed;
        return result;
    }
    if (!isEnvelopeSuccessText(reply)) {
        result.message = envelopeMessageOr(reply, failed);
        return result;
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (jsonValueText(data).isEmpty()) {
        result.message = QStringLiteral("没有可更新的文件，无须更新！");
        return result;
    }
    // A list of another kind is a broken reply, never an empty list that looks like nothing to update.
    const QJsonArray entries = data.toArray();
    const bool allObjects =
        std::all_of(entries.begin(), entries.end(), [](const QJsonValue &entry) { return entry.isObject(); });
    if (!data.isArray() || !allObjects) {
        result.message = failed;
        return result;
    }
    for (const QJsonValue &entry : entries) {
        const QString fileName = jsonValueText(entry[QStringLiteral("filename")]);
        // The updater itself, by whatever name; the same name inside a folder is an ordinary file.
        if (isOwnExecutable(fileName, folder)) {
            if (result.ownMd5.isEmpty())
                result.ownMd5 = jsonValueText(entry[QStringLiteral("md5")]);
            continue;
        }
        result.files.append({jsonValueText(entry[QStringLiteral("filetype")]), fileName,
                             jsonValueText(entry[QStringLiteral("md5")]),
                             jsonValueText(entry[QStringLiteral("filesize")])});
    }
    return result;
}

QString localPathOf(const QString &fileName, const QString &folder)
{
    QByteArray encoded = fileName.toUtf8();
    encoded.replace('+', ' ');
    QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
    // A NUL would end the name on the way to the file system, so "x%00y" would write "x".
    if (name.contains(QChar(0)))
        return QString();
    // The list was made for a system where "\" separates folders as well.
    name.replace(u'\\', u'/');
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(root + u'/' + name);
    if (!path.startsWith(root + u'/'))
        return QString();
    return path;
}

bool isOwnExecutable(const QString &fileName, const QString &folder)
{
    const QString path = localPathOf(fileName, folder);
    const QString own = QDir::cleanPath(QDir(folder).absolutePath()) + u'/' + QStringLiteral("VantrelToolUpdate");
    return !path.isEmpty() && path == own;
}

bool isCheckableMd5(const QString &md5)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex.match(md5).hasMatch();
}

bool looksExecutable(const QByteArray &content)
{
    return content.startsWith("\x7f"
                              "ELF") ||
           content.startsWith("#!");
}

bool isProgramForThisMachine(const QByteArray &head)
{
    const QByteArray identity = elfIdentity(head);
    if (identity.isEmpty() || identity != ownElfIdentity())
        return false;
    // e_type in the file's byte order: 2 an executable at a fixed address, 3 a position-independent one.
    const bool littleEndian = head.at(5) == 1;
    const int low = uchar(head.at(littleEndian ? 16 : 17));
    const int high = uchar(head.at(littleEndian ? 17 : 16));
    return high == 0 && (low == 2 || low == 3);
}
