#include "publishing/FormPostWhileBusy.h"

#include "platform/widgets/BusyWindow.h"

void postFormWhileBusy(QWidget *window, const QString &url, std::unique_ptr<MultipartForm> form,
                       std::function<void(RequestReply)> then)
{
    // The form is built here, on the GUI thread; the worker only sends it.
    const std::shared_ptr<const MultipartForm> request(std::move(form));
    runWhileBusy<RequestReply>(
        window,
        [url, request](const BackgroundTask::CancelCheck &cancelled) { return postForm(url, *request, cancelled); },
        [then = std::move(then)](RequestReply reply) {
            // A silently stopped request ends the action: nothing of it follows.
            if (!stoppedSilently(reply))
                then(std::move(reply));
        });
}
