/*
 * Shows Qt's wait cursor while a TWaitCursor lives; a TWaitCursorPause pops every override cursor
 * and pushes them back in the same stacking order. Both do nothing off the GUI thread or before
 * the application exists.
 */
#include "platform/vcl/WaitCursor.h"

#include <QApplication>
#include <QThread>

namespace
{
bool OnGuiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}
} // namespace

TWaitCursor::TWaitCursor()
{
    if (!OnGuiThread())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FActive = true;
}

TWaitCursor::~TWaitCursor()
{
    Restore();
}

void TWaitCursor::Restore()
{
    if (!FActive)
        return;
    FActive = false;
    QApplication::restoreOverrideCursor();
}

TWaitCursorPause::TWaitCursorPause()
{
    if (!OnGuiThread())
        return;
    while (const QCursor *cursor = QApplication::overrideCursor()) {
        FPaused.append(*cursor);
        QApplication::restoreOverrideCursor();
    }
}

TWaitCursorPause::~TWaitCursorPause()
{
    // FPaused was filled topmost first, so walking it backwards pushes the bottom cursor first.
    for (auto cursor = FPaused.crbegin(); cursor != FPaused.crend(); ++cursor)
        QApplication::setOverrideCursor(*cursor);
}
