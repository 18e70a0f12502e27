#pragma once

#include <QString>

#include <functional>

class QWidget;

// Win32-style flags and answers of the one message-box routine every form uses.
enum : unsigned {
    MB_OK = 0x00000000,
    MB_OKCANCEL = 0x00000001,
    MB_YESNO = 0x00000004,
    MB_ICONERROR = 0x00000010,
    MB_ICONQUESTION = 0x00000020,
    MB_ICONWARNING = 0x00000030,
    MB_ICONINFORMATION = 0x00000040,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// What a message box showed; ShowMessage records Caption empty and Flags MB_OK without an icon.
struct TMessageBoxCall {
    QString Text;
    QString Caption;
    unsigned Flags = MB_OK;
    bool Plain = false; // shown by ShowMessage
};

// A replacement for the modal box: receives what would have been shown and returns the answer.
using TMessageBoxHook = std::function<int(const TMessageBoxCall &)>;

// At most the first 500 characters and 20 lines of text, "…" marking a cut: a text from outside (a reply's
// "msg", an error's message) may be megabytes long, which no one reads and a box cannot lay out in time.
QString ReadablePart(const QString &text);

// Shows a modal message box with the readable part of text; returns IDOK, IDYES or IDNO (IDCANCEL when closed
// otherwise).
int MessageBox(QWidget *parent, const QString &text, const QString &caption, unsigned flags);

// The plain message dialog: the application title as caption, no icon, one OK button.
void ShowMessage(const QString &text);

// Installs a hook that answers every box instead of the user (tests); an empty hook restores the real boxes.
void SetMessageBoxHook(TMessageBoxHook hook);
