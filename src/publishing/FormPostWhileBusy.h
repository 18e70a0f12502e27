#pragma once

#include "core/PlatformRequests.h"

#include <functional>
#include <memory>

class QWidget;

// Posts form to url on a thread of its own while window waits for the answer: the window keeps painting but
// takes no input (see runWhileBusy). then gets the reply on the GUI thread, its body or why the request failed,
// and runs as a handler does. A request stopped silently (no address) ends the action: then does not run. A
// window that goes while the request runs cancels it, and then never runs.
void postFormWhileBusy(QWidget *window, const QString &url, std::unique_ptr<MultipartForm> form,
                       std::function<void(RequestReply)> then);
