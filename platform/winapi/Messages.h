#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using HWND = QPointer<QWidget>;

// Message numbers; all of them fall in Qt's user event range.
constexpr int WM_USER = 0x0400;
constexpr int WM_APP = 0x8000;
constexpr int WM_CLOSE_MESSAGE = WM_USER + 0x0F00; // a posted request to close the receiving window
// A window's own menu begins or ends its modal loop; WParam is 0 for the window's menu bar or system menu.
constexpr int WM_ENTERMENULOOP = WM_USER + 0x0F01;
constexpr int WM_EXITMENULOOP = WM_USER + 0x0F02;

// A window message delivered as a Qt event whose type is the message number.
class TMessageEvent : public QEvent {
public:
    TMessageEvent(int msg, WPARAM wParam, LPARAM lParam)
        : QEvent(static_cast<QEvent::Type>(msg)), Msg(msg), WParam(wParam), LParam(lParam)
    {
    }
    int Msg;
    WPARAM WParam;
    LPARAM LParam;
    LPARAM Result = 0;
};

// The copy-data record of WM_COPYDATA-style messages; LParam of the message points at it during SendMessage.
struct TCopyDataStruct {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const void *lpData = nullptr;
};

// Delivers the message now, on the calling (GUI) thread, and returns the receiver's result; 0 when the
// target is gone.
LPARAM SendMessage(const HWND &target, int msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Queues the message for the target's thread; safe from any thread. False when the target is gone.
bool PostMessage(const HWND &target, int msg, WPARAM wParam = 0, LPARAM lParam = 0);
