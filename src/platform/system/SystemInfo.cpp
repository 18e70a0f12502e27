/*
 * Looks up the account name of the effective user through the password database, and the folder
 * for user settings from the environment or the home folder.
 */
#include "platform/system/SystemInfo.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString processUserName()
{
    // The account the process runs as, not whatever $USER claims.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 when there is no fixed limit; 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // Any lookup error, including a buffer too small for the entry, or no entry for the id falls
    // through to $USER.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString xdgConfigHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}
