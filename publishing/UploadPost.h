#pragma once

#include "platform/net/Multipart.h"
#include "platform/base/BackgroundTask.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// What one post of the upload brought back: the reply body, or the error of a post that failed.
struct UploadPostReply {
    bool Ok = false;
    QByteArray Body;
    QString Error;
};

// The work of posting form to url off the GUI thread (for RunWhileBusy or RunInBackground): the same request
// as on the GUI thread, ended early when the task is cancelled.
std::function<UploadPostReply(const BackgroundTask::CancelCheck &)> UploadPostWork(const QString &url,
                                                                                   std::unique_ptr<MultipartForm> form);
