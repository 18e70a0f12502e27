#include "core/UpdaterLock.h"

#include <QDir>

UpdaterLock::UpdaterLock(const QString &programFolder)
    : FLock(QDir::cleanPath(QDir(programFolder).absolutePath()) + QStringLiteral("/.VantrelToolUpdate.lock"))
{
    // An update may run for long: only a lock whose program has ended is taken over, never one by its age.
    FLock.setStaleLockTime(0);
    FHeld = FLock.tryLock(0);
    FHeldElsewhere = !FHeld && FLock.error() == QLockFile::LockFailedError;
}
