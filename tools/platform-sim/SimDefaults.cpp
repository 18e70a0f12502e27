/*
 * Builds the simulator's table of default replies from several add functions, and supplies the
 * reply helpers and the update-file lookup they share. SimFiles::find serves named contents first
 * and falls back to a folder on disk. The update-file prefix handler calls it with the last
 * segment of the requested path.
 */
#include "tools/platform-sim/SimDefaults.h"

#include "tools/platform-sim/SimOnlineErp.h"

#include <QDir>
#include <QFile>

bool SimFiles::find(const QString &name, QByteArray &content) const
{
    std::lock_guard guard(lock);
    // Named contents take precedence, so a name set here hides a file of the same name in the
    // folder.
    if (const auto found = named.constFind(name); found != named.constEnd()) {
        content = found.value();
        return true;
    }
    // Only plain names inside the folder are served.
    if (folder.isEmpty() || name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        return false;
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

SimReply jsonReply(const QByteArray &json, int status)
{
    // The content type stays at the default JSON one.
    SimReply reply;
    reply.status = status;
    reply.body = json;
    return reply;
}

SimReply htmlReply(const QString &html, int status)
{
    SimReply reply;
    reply.status = status;
    reply.body = html.toUtf8();
    reply.contentType = "text/html;charset=UTF-8";
    return reply;
}

void addDefaultApiReplies(SimDefaults &defaults, const std::shared_ptr<SimFiles> &files)
{
    // Any user name and password sign in to a certified demo shop.
    defaults.exact.insert(QStringLiteral("uploadtool/cust/loginSubmit"), [](const SimRequest &) {
        return jsonReply(QStringLiteral(R"({"success":true,"msg":"","data":{"custno":"C0001",)"
                                        R"("custname":"演示汽配商行","shopno":"S0001","applyshopstate":"2"}})")
                             .toUtf8());
    });
    defaults.prefixes.append({QStringLiteral("updateserver/ToolUpdateFile/"), [files](const SimRequest &request) {
                                  QByteArray content;
                                  // Takes the text after the last slash:
                                  // "updateserver/ToolUpdateFile/v2/app.zip" looks up "app.zip".
                                  const QString name = request.path.mid(request.path.lastIndexOf(u'/') + 1);
                                  if (!files->find(name, content))
                                      return htmlReply(QStringLiteral("<html><body>404</body></html>"), 404);
                                  SimReply reply;
                                  reply.body = content;
                                  reply.contentType = "application/octet-stream";
                                  return reply;
                              }});
}

SimDefaults defaultReplies(const std::shared_ptr<SimFiles> &files)
{
    // An exact entry inserted later replaces an earlier one for the same path. Prefixes keep this
    // order, and dispatch uses the first that matches.
    SimDefaults defaults;
    addDefaultApiReplies(defaults, files);
    addUpdaterReplies(defaults, files);
    addDefaultPages(defaults);
    addHomePages(defaults);
    addUploadReplies(defaults);
    addOnlineErpReplies(defaults);
    addAutoSyncReplies(defaults);
    return defaults;
}
