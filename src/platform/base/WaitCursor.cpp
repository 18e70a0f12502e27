#include "platform/base/WaitCursor.h"

#include <QGuiApplication>
#include <QThread>

namespace
{
// Only a GUI application has a cursor, and only its GUI thread may change it.
bool onGuiThread()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}
} // namespace

WaitCursor::WaitCursor()
{
    if (!onGuiThread())
        return;
    // Inside a wait that already shows it (a load inserting row after row), the hourglass stays as it is.
    if (const QCursor *shown = QGuiApplication::overrideCursor(); shown && shown->shape() == Qt::WaitCursor)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_active = true;
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (!m_active)
        return;
    m_active = false;
    QGuiApplication::restoreOverrideCursor();
}

WaitCursorPause::WaitCursorPause()
{
    if (!onGuiThread())
        return;
    while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
        m_paused.append(*cursor);
        QGuiApplication::restoreOverrideCursor();
    }
}

WaitCursorPause::~WaitCursorPause()
{
    for (auto cursor = m_paused.crbegin(); cursor != m_paused.crend(); ++cursor)
        QGuiApplication::setOverrideCursor(*cursor);
}
