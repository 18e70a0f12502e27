// The published file list of the updater: every file the simulator serves as an update file.

#include "tools/platform-sim/SimDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

namespace
{

QJsonObject fileEntry(const QString &name, const QByteArray &content)
{
    return QJsonObject{
        {QStringLiteral("filetype"), QStringLiteral("文件")},
        {QStringLiteral("filename"), QString::fromLatin1(QUrl::toPercentEncoding(name))},
        {QStringLiteral("md5"),
         QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex())},
        {QStringLiteral("filesize"), QString::number(content.size())},
    };
}

// The version a served program carries in its marker; empty when it has none.
QString markedVersion(const QByteArray &content)
{
    static const QRegularExpression marker(QStringLiteral("VantrelFileVersion=(\\d+\\.\\d+\\.\\d+\\.\\d+)"));
    return marker.match(QString::fromLatin1(content)).captured(1);
}

} // namespace

void addUpdaterReplies(SimDefaults &defaults, const std::shared_ptr<SimFiles> &files)
{
    // The main program is published in the version of the one served as an update file; without one, nothing
    // is published and neither program offers an update.
    defaults.exact.insert(QStringLiteral("baselist/checkQelShareUpdateVersion"), [files](const SimRequest &request) {
        QByteArray content;
        QString version;
        if (request.query == QStringLiteral("updatetype=toolVersion") &&
            files->find(QStringLiteral("VantrelTool"), content))
            version = markedVersion(content);
        const QJsonObject data{
            {QStringLiteral("result"), version.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")},
            {QStringLiteral("version"), version}};
        const QJsonObject reply{
            {QStringLiteral("success"), true}, {QStringLiteral("msg"), QString()}, {QStringLiteral("data"), data}};
        return jsonReply(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
    defaults.exact.insert(QStringLiteral("baselist/getQelShareUpdateFiles"), [files](const SimRequest &) {
        // Named files first, then the folder's plain files; a name listed twice is served from the first.
        QMap<QString, QByteArray> listed;
        {
            std::lock_guard guard(files->lock);
            for (auto it = files->named.cbegin(); it != files->named.cend(); ++it)
                listed.insert(it.key(), it.value());
            if (!files->folder.isEmpty()) {
                const QDir folder(files->folder);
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
            data.append(fileEntry(it.key(), it.value()));
        const QJsonObject reply{
            {QStringLiteral("success"), true}, {QStringLiteral("msg"), QString()}, {QStringLiteral("data"), data}};
        return jsonReply(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
}
