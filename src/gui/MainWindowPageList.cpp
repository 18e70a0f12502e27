/*
 * Picks a message parent: null when the window is missing or hidden.
 */
#include "gui/MainWindowPageList.h"

#include <QWidget>

QWidget *shownOrNone(QWidget *window)
{
    return window && window->isVisible() ? window : nullptr;
}
