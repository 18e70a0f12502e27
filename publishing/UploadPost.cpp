#include "publishing/UploadPost.h"

#include "core/PlatformRequests.h"

std::function<UploadPostReply(const BackgroundTask::CancelCheck &)> UploadPostWork(const QString &url,
                                                                                   std::unique_ptr<MultipartForm> form)
{
    // The work is copied into its task, the form is not: it goes out with the one request made of it.
    std::shared_ptr<MultipartForm> shared = std::move(form);
    return [url, shared](const BackgroundTask::CancelCheck &cancelled) {
        UploadPostReply reply;
        reply.Ok = PostMultipartForm(url, std::make_unique<MultipartForm>(*shared), reply.Body, reply.Error, cancelled);
        return reply;
    };
}
