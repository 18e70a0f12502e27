#pragma once

#include <QList>
#include <QString>

// The running processes, read from /proc: those this user may see.
struct ProcessEntry {
    qint64 Pid = 0;
    QString ExeName;    // the executable's file name without folder ("VantrelTool")
    QString ExePath;    // the executable's full path as reported; empty when it cannot be read
    qint64 UserId = -1; // the real user id the process runs under; -1 when it cannot be read
};

// With onlyChildrenOf, only the direct children of that process (tests, so they never touch processes of
// others).
QList<ProcessEntry> ProcessList(qint64 onlyChildrenOf = 0);

// Ends the process at once (SIGKILL); false when it cannot be signalled.
bool TerminateProcessById(qint64 pid);

// The process-wide debug privilege of Windows has no counterpart here: it always succeeds.
bool EnableDebugPrivilege();
