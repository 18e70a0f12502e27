/*
 * Delivers window-style messages to Qt widgets as TMessageEvent: a sent one runs now and returns
 * the receiver's Result, and a posted one is queued and handed to Qt's event loop.
 */
#include "platform/winapi/Messages.h"

#include <QCoreApplication>

LPARAM SendMessage(const HWND &target, int msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    TMessageEvent event(msg, wParam, lParam);
    QCoreApplication::sendEvent(target.data(), &event);
    return event.Result;
}

bool PostMessage(const HWND &target, int msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return false;
    QCoreApplication::postEvent(target.data(), new TMessageEvent(msg, wParam, lParam));
    return true;
}
