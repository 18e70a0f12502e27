#pragma once

#include <QList>
#include <QString>

// The running processes, read from /proc: those this user may see.
struct ProcessEntry {
    qint64 pid = 0;
    QString exeName;    // the executable's file name without folder ("VantrelTool")
    QString exePath;    // the executable's full path as reported; empty when it cannot be read
    qint64 userId = -1; // the real user id the process runs under; -1 when it cannot be read
};

// With onlyChildrenOf, only the direct children of that process (tests, so they never touch processes of
// others).
QList<ProcessEntry> processList(qint64 onlyChildrenOf = 0);

// Ends the process at once (SIGKILL); false when it cannot be signalled.
bool terminateProcessById(qint64 pid);
