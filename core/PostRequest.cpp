#include "core/VersionRoutines.h"
#include "platform/net/Http.h"

// Both programs link this one routine, so they post the same way.
bool PostRequest(const QString &url, QByteArray &response, QString &err, const std::function<bool()> &cancelled)
{
    err.clear();
    response.clear();
    HttpReply reply = HttpPostEmptyForm(url, cancelled);
    if (!reply.Ok) {
        err = reply.Error;
        return false;
    }
    response = std::move(reply.Body);
    return true;
}
