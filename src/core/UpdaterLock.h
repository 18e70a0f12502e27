#pragma once

#include <QLockFile>
#include <QString>

// The lock a running updater holds on its program folder: one updater works there at a time, and the main
// program leaves the staging folders of a running update alone. Tried once, without waiting.
class UpdaterLock
{
  public:
    explicit UpdaterLock(const QString &programFolder);

    bool held() const { return m_held; }
    // Another running program holds it (a lock left by a process that has ended does not count).
    bool heldElsewhere() const { return m_heldElsewhere; }

  private:
    QLockFile m_lock;
    bool m_held = false;
    bool m_heldElsewhere = false;
};
