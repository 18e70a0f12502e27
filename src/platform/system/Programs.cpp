/*
 * Starts a program detached from this process, and gives a saved program file execute permission
 * for each class of user that may read it.
 */
#include "platform/system/Programs.h"

#include <QFile>
#include <QProcess>

bool startProgram(const QString &file, const QString &parameters)
{
    // Arguments split at blanks with empty pieces dropped, so no argument can hold a blank: "-a
    // b" gives "-a" and "b".
    return QProcess::startDetached(file, parameters.split(u' ', Qt::SkipEmptyParts));
}

bool markExecutable(const QString &path)
{
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    // Everyone who may read the program may run it.
    QFileDevice::Permissions executable = QFileDevice::ExeOwner | QFileDevice::ExeUser;
    // Owner execute is always added. For example, mode 0644 becomes 0755 and 0600 becomes 0700.
    if (permissions & QFileDevice::ReadGroup)
        executable |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        executable |= QFileDevice::ExeOther;
    return QFile::exists(path) && QFile::setPermissions(path, permissions | executable);
}
