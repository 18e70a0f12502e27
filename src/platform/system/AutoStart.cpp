#include "platform/system/AutoStart.h"

#include "platform/system/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

// The program path as one argument of an Exec line: quoted, with the characters that are special inside
// quotes escaped, then with backslashes escaped once more for the string value and "%" doubled, so a
// path holding blanks, quotes or field codes still names the one file.
QString execArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

// A folder as a string value of the entry: backslashes and line breaks escaped, nothing else is special.
QString stringValue(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\n', QStringLiteral("\\n"));
    return escaped;
}

QString entryPath(const QString &name)
{
    return autoStartFolder() + u'/' + name + QStringLiteral(".desktop");
}

} // namespace

QString autoStartFolder()
{
    return xdgConfigHome() + QStringLiteral("/autostart");
}

bool writeAutoStartEntry(const QString &name, const QString &programPath)
{
    if (!QDir().mkpath(autoStartFolder()))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=") +
                          name + QStringLiteral("\nExec=") + execArgument(programPath) +
                          // The program keeps its work files in its own folder; a session start runs it there.
                          QStringLiteral("\nPath=") + stringValue(QFileInfo(programPath).absolutePath()) +
                          QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    QSaveFile file(entryPath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool removeAutoStartEntry(const QString &name)
{
    const QString path = entryPath(name);
    return !QFile::exists(path) || QFile::remove(path);
}
