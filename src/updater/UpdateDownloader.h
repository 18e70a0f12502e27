#pragma once

#include "core/UpdateFiles.h"

#include <QObject>
#include <QString>

#include <atomic>

// The downloads of one update run, in the order of the list, one at a time, on a thread of its own so the
// window keeps answering. Each file goes into the staging folder; the program folder is not touched here.
// The worker stops at the first entry that fails, or when asked to. It touches no widget: it reports by its
// signals, which reach the window on the GUI thread.
class UpdateDownloader : public QObject
{
    Q_OBJECT
  public:
    UpdateDownloader(QString url, QString downToPath, QString stagingPath, PublishedFileList files);

    // Downloads every entry; runs on the worker's thread, which it quits when it is done.
    void run();
    // Asks the downloads to stop, from any thread, without waiting: the one under way ends within about a
    // second, and no entry starts after it.
    void stop() { m_stopped = true; }

    // Fetches one entry into stagedPath (a folder entry only has its name checked). Empty when the entry is
    // complete: its download ended well and, where the list gives an MD5, the MD5 matches; otherwise why not.
    // A name that leads out of the program folder, is empty, or names the updater itself is refused.
    QString downloadFile(const PublishedFile &entry, const QString &stagedPath);

  signals:
    // Row index of the list as the entry starts, and as it ends: reason empty when the entry is complete.
    void fileStarted(int row);
    void fileFinished(int row, const QString &reason);

  private:
    const QString m_url;         // download base, ending in "/"
    const QString m_downToPath;  // the program folder, without a final separator
    const QString m_stagingPath; // where the downloads wait
    const PublishedFileList m_files;
    std::atomic_bool m_stopped{false};
};
