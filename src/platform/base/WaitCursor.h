#pragma once

#include <QCursor>
#include <QList>

// The hourglass while a window waits for work that runs off the GUI thread (BusyWindow), back to the cursor
// before it when the wait ends (also through an exception). Off the GUI thread it does nothing.
class WaitCursor
{
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Ends the hourglass before the scope does.
    void restore();

  private:
    bool m_active = false;
};

// While it lives, the normal cursor shows even inside a wait; the waits' cursors come back when it ends. The
// message-box routine holds one, so no message ever shows under an hourglass.
class WaitCursorPause
{
  public:
    WaitCursorPause();
    ~WaitCursorPause();
    WaitCursorPause(const WaitCursorPause &) = delete;
    WaitCursorPause &operator=(const WaitCursorPause &) = delete;

  private:
    QList<QCursor> m_paused; // innermost first
};
