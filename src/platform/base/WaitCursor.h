#pragma once

#include <QCursor>
#include <QList>

// The hourglass while the GUI thread waits on a request or a database, back to the cursor before it when the
// wait ends (also through an exception or the silent abort). Off the GUI thread it does nothing, so routines
// that the publishing thread shares may use it too.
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
