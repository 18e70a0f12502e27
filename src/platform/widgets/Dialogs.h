#pragma once

#include "platform/base/Outcome.h"

#include <QString>

#include <functional>

class QWidget;

// The buttons of a message box: one OK, or Yes and No.
enum class MessageButtons { Ok, YesNo };
// The button that closed a box; closing a question by the window system counts as No.
enum class MessageAnswer { Ok, Yes, No };

// What a message box showed; the plain showMessage(text) records the application title as caption.
struct MessageBoxCall {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool plain = false; // shown by showMessage(text)
};

// A replacement for the modal box: receives what would have been shown and returns the answer.
using MessageBoxHook = std::function<MessageAnswer(const MessageBoxCall &)>;

// At most the first 500 characters and 20 lines of text, "…" marking a cut: a text from outside (a reply's
// "msg", an error's message) may be megabytes long, which no one reads and a box cannot lay out in time.
QString readablePart(const QString &text);

// The window when it is on screen, else none: the parent of a message from background work, which must show
// even while the main window is hidden in the tray.
QWidget *shownOrNone(QWidget *window);

// Shows a modal message box with the readable part of text and one OK button.
void showMessage(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon);

// Asks a question with Yes and No buttons; true when the dealer answered Yes.
bool askYesNo(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon);

// The plain message dialog: the application title as caption, no icon, one OK button.
void showMessage(const QString &text);

// Installs a hook that answers every box instead of the user (tests); an empty hook restores the real boxes.
void setMessageBoxHook(MessageBoxHook hook);
