/*
 * Terminates processes of the current user whose executable name or full path matches the given
 * name, ignoring case. The candidates come from ProcessList(onlyChildrenOf).
 */
#include "updater/RunningPrograms.h"

#include <unistd.h>

bool IsTaskToKill(const ProcessEntry &process, const QString &exeName, qint64 user)
{
    const QString wanted = exeName.toUpper();
    // A process whose owner is unknown (negative id) never matches.
    return process.UserId >= 0 && process.UserId == user &&
           (process.ExeName.toUpper() == wanted || process.ExePath.toUpper() == wanted);
}

bool KillTask(const QString &exeName, qint64 onlyChildrenOf)
{
    const qint64 user = qint64(::getuid());
    bool result = false;
    const QList<ProcessEntry> processes = ProcessList(onlyChildrenOf);
    for (const ProcessEntry &process : processes) {
        if (IsTaskToKill(process, exeName, user))
            result = TerminateProcessById(process.Pid);
    }
    return result;
}
