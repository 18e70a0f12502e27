#include "tools/platform-sim/SimDefaults.h"

#include "tools/platform-sim/SimOnlineErp.h"

#include <QDir>
#include <QFile>

bool SimFiles::Find(const QString &name, QByteArray &content) const
{
    std::lock_guard guard(Lock);
    if (const auto found = Named.constFind(name); found != Named.constEnd()) {
        content = found.value();
        return true;
    }
    // Only plain names inside the folder are served.
    if (Folder.isEmpty() || name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        return false;
    QFile file(QDir(Folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

SimReply JsonReply(const QByteArray &json, int status)
{
    SimReply reply;
    reply.Status = status;
    reply.Body = json;
    return reply;
}

SimReply HtmlReply(const QString &html, int status)
{
    SimReply reply;
    reply.Status = status;
    reply.Body = html.toUtf8();
    reply.ContentType = "text/html;charset=UTF-8";
    return reply;
}

void AddDefaultApiReplies(SimDefaults &defaults, const std::shared_ptr<SimFiles> &files)
{
    // Any user name and password sign in to a certified demo shop.
    defaults.Exact.insert(QStringLiteral("uploadtool/cust/loginSubmit"), [](const SimRequest &) {
        return JsonReply(QStringLiteral(R"({"success":true,"msg":"","data":{"custno":"C0001",)"
                                        R"("custname":"演示汽配商行","shopno":"S0001","applyshopstate":"2"}})")
                             .toUtf8());
    });
    defaults.Prefixes.append({QStringLiteral("updateserver/ToolUpdateFile/"), [files](const SimRequest &request) {
                                  QByteArray content;
                                  const QString name = request.Path.mid(request.Path.lastIndexOf(u'/') + 1);
                                  if (!files->Find(name, content))
                                      return HtmlReply(QStringLiteral("<html><body>404</body></html>"), 404);
                                  SimReply reply;
                                  reply.Body = content;
                                  reply.ContentType = "application/octet-stream";
                                  return reply;
                              }});
}

SimDefaults DefaultReplies(const std::shared_ptr<SimFiles> &files)
{
    SimDefaults defaults;
    AddDefaultApiReplies(defaults, files);
    AddUpdaterReplies(defaults, files);
    AddDefaultPages(defaults);
    AddHomePages(defaults);
    AddUploadReplies(defaults);
    AddOnlineErpReplies(defaults);
    AddAutoSyncReplies(defaults);
    return defaults;
}
