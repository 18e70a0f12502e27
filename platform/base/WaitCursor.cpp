#include "platform/base/WaitCursor.h"

#include <QGuiApplication>
#include <QThread>

namespace
{
// Only a GUI application has a cursor, and only its GUI thread may change it.
bool OnGuiThread()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}
} // namespace

TWaitCursor::TWaitCursor()
{
    if (!OnGuiThread())
        return;
    // Inside a wait that already shows it (a load inserting row after row), the hourglass stays as it is.
    if (const QCursor *shown = QGuiApplication::overrideCursor(); shown && shown->shape() == Qt::WaitCursor)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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
    QGuiApplication::restoreOverrideCursor();
}

TWaitCursorPause::TWaitCursorPause()
{
    if (!OnGuiThread())
        return;
    while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
        FPaused.append(*cursor);
        QGuiApplication::restoreOverrideCursor();
    }
}

TWaitCursorPause::~TWaitCursorPause()
{
    for (auto cursor = FPaused.crbegin(); cursor != FPaused.crend(); ++cursor)
        QGuiApplication::setOverrideCursor(*cursor);
}
