#include "platform/net/Http.h"
#include "platform/vcl/WaitCursor.h"
#include "shell/VersionRoutines.h"

// Kept in a file of its own: the updater compiles this file too, so both programs post the same way.
bool PostRequest(const QString &url, QByteArray &response, QString &err)
{
    err.clear();
    response.clear();
    TWaitCursor wait;
    THttpReply reply = HttpPostEmptyForm(url);
    if (!reply.Ok) {
        err = reply.Error;
        return false;
    }
    response = std::move(reply.Body);
    return true;
}
