#include "platform/widgets/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace
{

// One of the program's few test hooks reachable by name: a file dialog is modal and opens inside a form's
// handler, where nothing could hand a test's file name down to it.
FileDialogHook &Hook()
{
    static FileDialogHook hook;
    return hook;
}

} // namespace

QString QtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts.at(i + 1).trimmed();
        if (patterns.isEmpty())
            continue;
        filters << parts.at(i).trimmed() + QStringLiteral(" (") +
                       QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString FileDialog(QWidget *parent, const FileDialogCall &call)
{
    if (Hook())
        return Hook()(call);
    QString start = call.InitialDir;
    if (!call.FileName.isEmpty())
        start = start.isEmpty() ? call.FileName : QDir(start).filePath(call.FileName);
    const QString filters = QtNameFilters(call.Filter);
    if (call.Kind == FileDialogKind::Save)
        return QFileDialog::getSaveFileName(parent, call.Title, start, filters);
    return QFileDialog::getOpenFileName(parent, call.Title, start, filters);
}

void SetFileDialogHook(FileDialogHook hook)
{
    Hook() = std::move(hook);
}

bool FilePicker::Execute(QWidget *parent)
{
    const QString chosen = FileDialog(parent, {Kind, Title, Filter, InitialDir, FileName});
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}
