#pragma once

#include "platform/system/Processes.h"

#include <QString>

// Ends every process of the current user whose executable is named exeName (any letter case) or whose
// reported path equals it; the outcome of the last attempt, false when none was made. With onlyChildrenOf,
// only among that process's direct children (tests).
bool killTask(const QString &exeName, qint64 onlyChildrenOf = 0);

// Whether killTask ends process: it runs under user (its real user id) and is named exeName as above. Another
// user's program of the same name is none of this updater's business, even where it could be ended.
bool isTaskToKill(const ProcessEntry &process, const QString &exeName, qint64 user);
