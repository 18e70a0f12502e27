#include "platform/widgets/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace
{

// One of the program's few test hooks reachable by name: a file dialog is modal and opens inside a form's
// handler, where nothing could hand a test's file name down to it.
FileDialogHook &fileDialogHook()
{
    static FileDialogHook hook;
    return hook;
}

} // namespace

QString qtNameFilters(const QString &filter)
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

QString fileDialog(QWidget *parent, const FileDialogCall &call)
{
    if (fileDialogHook())
        return fileDialogHook()(call);
    QString start = call.initialDir;
    if (!call.fileName.isEmpty())
        start = start.isEmpty() ? call.fileName : QDir(start).filePath(call.fileName);
    const QString filters = qtNameFilters(call.filter);
    if (call.kind == FileDialogKind::Save)
        return QFileDialog::getSaveFileName(parent, call.title, start, filters);
    return QFileDialog::getOpenFileName(parent, call.title, start, filters);
}

void setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

bool FilePicker::choose(QWidget *parent)
{
    const QString chosen = fileDialog(parent, {kind, title, filter, initialDir, fileName});
    if (chosen.isEmpty())
        return false;
    fileName = chosen;
    return true;
}
