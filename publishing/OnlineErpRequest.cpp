#include "publishing/OnlineErpRequest.h"

#include "platform/widgets/BusyWindow.h"

void PostOnlineErpWhileBusy(QWidget *window, const QString &url, std::unique_ptr<MultipartForm> form,
                            std::function<void(OnlineErpReply)> then)
{
    // The form is built here, on the GUI thread; the worker only sends it.
    const std::shared_ptr<const MultipartForm> request(std::move(form));
    RunWhileBusy<OnlineErpReply>(
        window,
        [url, request](const BackgroundTask::CancelCheck &cancelled) {
            return PostOnlineErpForm(url, *request, cancelled);
        },
        std::move(then));
}
