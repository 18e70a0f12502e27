#pragma once

#include "platform/base/BackgroundTask.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// While a request the dealer waits for runs (a sign-in, "测试连接", a search, an upload), the window keeps
// painting and can be moved, but takes no input: it is disabled, under the busy cursor, until the answer is
// in. Then what follows runs as a handler does: its abort is silent and its error is shown. Closing the
// window cancels the request, and what would have followed never runs.
class BusyWindow
{
  public:
    explicit BusyWindow(QWidget *window);
    ~BusyWindow();
    BusyWindow(const BusyWindow &) = delete;
    BusyWindow &operator=(const BusyWindow &) = delete;

    // The window takes input again (once; the destructor does it otherwise).
    void end();
    // The window is going: it is left as it is, since it may be half taken apart.
    void forget();

    // True while some request holds the window.
    static bool isBusy(const QWidget *window);

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Runs work off the GUI thread while window is busy (see BusyWindow); then gets its value on the GUI thread.
// An exception of the work, or of then, is handled as a handler's would be.
void runWhileBusy(QWidget *window, BackgroundTask::Work work, std::function<void()> then);

template <typename Result>
void runWhileBusy(QWidget *window, std::function<Result(const BackgroundTask::CancelCheck &)> work,
                  std::function<void(Result)> then)
{
    auto result = std::make_shared<std::optional<Result>>();
    runWhileBusy(
        window,
        [result, work = std::move(work)](const BackgroundTask::CancelCheck &cancelled) {
            result->emplace(work(cancelled));
        },
        [result, then = std::move(then)] { then(std::move(**result)); });
}
