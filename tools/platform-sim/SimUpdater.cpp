// The published file list of the updater: every file the simulator serves as an update file.

#include "tools/platform-sim/SimDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrl>

namespace
{

QJsonObject FileEntry(const QString &name, const QByteArray &content)
{
    return QJsonObject{
        {QStringLiteral("filetype"), QStringLiteral("文件")},
        {QStringLiteral("filename"), QString::fromLatin1(QUrl::toPercentEncoding(name))},
        {QStringLiteral("md5"), QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex())},
        {QStringLiteral("filesize"), QString::number(content.size())},
    };
}

} // namespace

void AddUpdaterReplies(TSimDefaults &defaults, const std::shared_ptr<TSimFiles> &files)
{
    defaults.Exact.insert(QStringLiteral("baselist/getQelShareUpdateFiles"), [files](const TSimRequest &) {
        // Named files first, then the folder's plain files; a name listed twice is served from the first.
        QMap<QString, QByteArray> listed;
        {
            std::lock_guard guard(files->Lock);
            for (auto it = files->Named.cbegin(); it != files->Named.cend(); ++it)
                listed.insert(it.key(), it.value());
            if (!files->Folder.isEmpty()) {
                const QDir folder(files->Folder);
                const QStringList names = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
                for (const QString &name : names) {
                    QFile file(folder.filePath(name));
                    if (!listed.contains(name) && file.open(QIODevice::ReadOnly))
                        listed.insert(name, file.readAll());
                }
            }
        }
        QJsonArray data;
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            data.append(FileEntry(it.key(), it.value()));
        const QJsonObject reply{{QStringLiteral("success"), true}, {QStringLiteral("msg"), QString()},
                                {QStringLiteral("data"), data}};
        return JsonReply(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
}
