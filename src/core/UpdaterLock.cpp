#include "core/UpdaterLock.h"

#include <QDir>

UpdaterLock::UpdaterLock(const QString &programFolder)
    : m_lock(QDir::cleanPath(QDir(programFolder).absolutePath()) + QStringLiteral("/.VantrelToolUpdate.lock"))
{
    // An update may run for long: only a lock whose program has ended is taken over, never one by its age.
    m_lock.setStaleLockTime(0);
    m_held = m_lock.tryLock(0);
    m_heldElsewhere = !m_held && m_lock.error() == QLockFile::LockFailedError;
}
