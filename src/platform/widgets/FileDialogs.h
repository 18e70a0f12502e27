#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one file dialog of the program: every open and save dialog goes through fileDialog, so a test can
// answer it and read back what was asked.

enum class FileDialogKind { Open, Save };

// What a file dialog asks. Filter is in the "Title|pattern[;pattern][|Title|pattern...]" form of the
// forms' dialogs ("Excel|*.xls"); InitialDir and FileName may be empty.
struct FileDialogCall {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString filter;
    QString initialDir;
    QString fileName;
};

// A replacement for the dialog: receives what would have been asked and returns the chosen path (empty for
// a cancelled dialog).
using FileDialogHook = std::function<QString(const FileDialogCall &)>;

// Shows a modal open or save dialog; returns the chosen path, empty when the dealer cancelled.
QString fileDialog(QWidget *parent, const FileDialogCall &call);

// Installs a hook that answers every file dialog instead of the user (tests); an empty hook restores the
// real dialogs.
void setFileDialogHook(FileDialogHook hook);

// "Excel|*.xls" as a Qt name filter list: "Excel (*.xls)"; a pair without a pattern is dropped.
QString qtNameFilters(const QString &filter);

// A file dialog component of a form: its settings, and after Execute the chosen file.
struct FilePicker {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString filter;
    QString initialDir;
    QString fileName; // the proposed name before Execute, the chosen one after it

    // True when a file was chosen; FileName then holds it.
    bool choose(QWidget *parent);
};
