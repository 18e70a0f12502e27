// The platform's batch upload and its job polling, as the demo needs them: every upload is accepted as a
// job that reports half of its parts at the first poll and ends with the rest at the second.
#include "tools/platform-sim/SimDefaults.h"

#include <QHash>

#include <mutex>

namespace
{
// All three handlers share one instance through a shared_ptr, and each handler holds the mutex
// while it touches the counter or the table.
struct SimJobs {
    std::mutex lock;
    int nextKey = 1;
    // first is the number of parts in the upload; second is how many polls it has answered so far.
    QHash<QString, QPair<int, int>> jobs; // key -> parts, polls so far
};

// Reads one multipart form field. The value starts after the blank line that follows name="…" and
// ends before the next CRLF followed by the boundary dashes. The result is empty when the field or
// either delimiter is missing.
QString fieldValue(const QByteArray &body, const QByteArray &name)
{
    const QByteArray marker = "name=\"" + name + "\"";
    const qsizetype at = body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = body.indexOf("\r\n\r\n", at);
    const qsizetype end = body.indexOf("\r\n--", start + 4);
    if (start < 0 || end < 0)
        return {};
    return QString::fromUtf8(body.mid(start + 4, end - start - 4));
}
} // namespace

void addUploadReplies(SimDefaults &defaults)
{
    auto jobs = std::make_shared<SimJobs>();
    defaults.exact.insert(QStringLiteral("uploadtool/parts/batchUploadPartByTool"), [jobs](const SimRequest &request) {
        // Parts are counted as the occurrences of "partno": in the field's JSON text, without
        // parsing it.
        const int parts = int(fieldValue(request.body, "data").count(QLatin1String("\"partno\":")));
        std::lock_guard guard(jobs->lock);
        // Keys run JOB1, JOB2 and so on, and are never reused while this instance lives.
        const QString key = QStringLiteral("JOB") + QString::number(jobs->nextKey++);
        jobs->jobs.insert(key, {parts, 0});
        return jsonReply(
            QStringLiteral(R"({"success":true,"msg":"","data":{"result":"0","keyno":"%1","resultPartsInfoList":""}})")
                .arg(key)
                .toUtf8());
    });
    defaults.exact.insert(QStringLiteral("baselist/searchAsynResultNode"), [jobs](const SimRequest &request) {
        const QString key = fieldValue(request.body, "keyno");
        std::lock_guard guard(jobs->lock);
        if (!jobs->jobs.contains(key))
            return jsonReply(R"({"success":false,"msg":"任务不存在","data":null})");
        auto &job = jobs->jobs[key];
        // With 5 parts, the first poll reports resultcode 0 with 2 done; the second and any later
        // poll report resultcode 1 with 3 done.
        const int half = job.first / 2;
        const bool first = job.second++ == 0;
        const int done = first ? half : job.first - half;
        return jsonReply(QStringLiteral(R"({"success":true,"msg":"","data":{"resultcode":"%1","execcountok":"%2",)"
                                        R"("execcountfail":"0","strlist":""}})")
                             .arg(first ? 0 : 1)
                             .arg(done)
                             .toUtf8());
    });
    // Success is reported even for a key that is not in the table.
    defaults.exact.insert(QStringLiteral("baselist/deleteAsynResultNode"), [jobs](const SimRequest &request) {
        const QString key = fieldValue(request.body, "keyno");
        std::lock_guard guard(jobs->lock);
        jobs->jobs.remove(key);
        return jsonReply(R"({"success":true,"msg":"","data":null})");
    });
}
