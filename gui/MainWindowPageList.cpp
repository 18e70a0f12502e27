/*
 * Passes a window on only while it is shown; hidden or null yields null.
 */
#include "gui/MainWindowPageList.h"

#include <QWidget>

QWidget *ShownOrNone(QWidget *window)
{
    return window && window->isVisible() ? window : nullptr;
}
