#include "platform/widgets/BusyWindow.h"

#include "platform/base/WaitCursor.h"
#include "platform/widgets/Outcomes.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace
{
// How many requests hold a window, kept on the window itself so that two of them nest.
const char BusyCount[] = "vantrelBusyCount";
} // namespace

struct BusyWindow::State {
    QPointer<QWidget> window;
    QPointer<QWidget> focus; // given back when the window takes input again
    QMetaObject::Connection going;
    WaitCursor wait;
};

BusyWindow::BusyWindow(QWidget *window) : m_state(new State)
{
    m_state->window = window;
    if (!window)
        return;
    // A window's pointers clear only after it has sent destroyed, and a handler of that signal may end this
    // (one that frees a dialog holding it): from then on the window is left as it is.
    m_state->going = QObject::connect(window, &QObject::destroyed, [state = m_state.get()] {
        state->window.clear();
        state->focus.clear();
    });
    const int count = window->property(BusyCount).toInt();
    window->setProperty(BusyCount, count + 1);
    if (count == 0) {
        m_state->focus = window->focusWidget();
        window->setEnabled(false);
    }
}

BusyWindow::~BusyWindow()
{
    end();
}

void BusyWindow::forget()
{
    QObject::disconnect(m_state->going);
    m_state->window.clear();
    m_state->focus.clear();
}

void BusyWindow::end()
{
    QObject::disconnect(m_state->going);
    QWidget *window = m_state->window;
    m_state->window.clear();
    if (!window)
        return;
    const int count = window->property(BusyCount).toInt() - 1;
    window->setProperty(BusyCount, count > 0 ? QVariant(count) : QVariant());
    if (count <= 0) {
        window->setEnabled(true);
        if (m_state->focus)
            m_state->focus->setFocus();
    }
}

bool BusyWindow::isBusy(const QWidget *window)
{
    return window && window->property(BusyCount).toInt() > 0;
}

void runWhileBusy(QWidget *window, BackgroundTask::Work work, std::function<void()> then)
{
    auto busy = std::make_shared<BusyWindow>(window);
    auto *task =
        BackgroundTask::start(window, std::move(work), [busy, then = std::move(then)](std::exception_ptr error) {
            // The window takes input again before what follows, so a message it shows is answered as usual.
            busy->end();
            // The work returns its outcome in its value: an exception of its own is the unexpected.
            if (error) {
                showUnexpected(error);
                return;
            }
            then();
        });
    // A task that goes before it has finished goes with its window, which is being taken apart: its
    // widgets are not touched any more.
    QObject::connect(task, &QObject::destroyed, [busy] { busy->forget(); });
}
