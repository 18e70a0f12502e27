#include "core/VersionRoutines.h"
#include "platform/net/Http.h"

// Both programs link this one routine, so they post the same way.
bool postRequest(const QString &url, QByteArray &response, QString &err, const std::function<bool()> &cancelled)
{
    err.clear();
    response.clear();
    HttpReply reply = httpPostEmptyForm(url, cancelled);
    if (!reply.ok) {
        err = reply.error;
        return false;
    }
    response = std::move(reply.body);
    return true;
}
