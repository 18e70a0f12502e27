/*
 * Gives the window back only when it exists and is visible, else null.
 */
#include "gui/uPublicFunction.h"

#include <QWidget>

QWidget *ShownOrNone(QWidget *window)
{
    return window && window->isVisible() ? window : nullptr;
}
