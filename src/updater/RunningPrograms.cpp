/*
 * Finds the current user's processes that match an executable name, case-insensitively by name or
 * path, and ends each of them.
 */
#include "updater/RunningPrograms.h"

#include <unistd.h>

bool isTaskToKill(const ProcessEntry &process, const QString &exeName, qint64 user)
{
    const QString wanted = exeName.toUpper();
    // A negative userId never matches, so a process whose owner is unknown is never ended.
    return process.userId >= 0 && process.userId == user &&
           (process.exeName.toUpper() == wanted || process.exePath.toUpper() == wanted);
}

bool killTask(const QString &exeName, qint64 onlyChildrenOf)
{
    const qint64 user = qint64(::getuid());
    bool result = false;
    const QList<ProcessEntry> processes = processList(onlyChildrenOf);
    for (const ProcessEntry &process : processes) {
        // Each match overwrites result, so a later success hides an earlier failure.
        if (isTaskToKill(process, exeName, user))
            result = terminateProcessById(process.pid);
    }
    return result;
}
