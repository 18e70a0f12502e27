#include "publishing/FormPostWhileBusy.h"

#include "platform/widgets/BusyWindow.h"

void postFormWhileBusy(QWidget *window, const QString &url, std::unique_ptr<MultipartForm> form,
                       std::function<void(FormPostReply)> then)
{
    // The form is built here, on the GUI thread; the worker only sends it.
    const std::shared_ptr<const MultipartForm> request(std::move(form));
    runWhileBusy<FormPostReply>(
        window,
        [url, request](const BackgroundTask::CancelCheck &cancelled) { return postForm(url, *request, cancelled); },
        [then = std::move(then)](FormPostReply reply) {
            // A stopped request ends the action: nothing of it follows.
            if (reply.outcome.goesOn())
                then(std::move(reply));
        });
}
