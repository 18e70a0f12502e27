#pragma once

#include "core/UpdateFiles.h"
#include "platform/base/WorkerThread.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

// The downloads of one update run, in the order of the list, one at a time, on the thread itself so the
// window keeps answering. Each file goes into the staging folder; the program folder is not touched here.
// The thread stops at the first entry that fails. It touches no widget: each outcome is handed to the GUI
// thread through the callbacks, which run there (queued to m_window) and only while the window exists.
class UpdateDownloader : public WorkerThread
{
  public:
    UpdateDownloader();
    ~UpdateDownloader() override;

    QString m_url;         // download base, ending in "/"
    QString m_downToPath;  // the program folder, without a final separator
    QString m_stagingPath; // where the downloads wait
    PublishedFileList m_files;
    QPointer<QObject> m_window;

    // Row index of m_files as it starts, and as it ends: reason empty when the entry is complete.
    std::function<void(int row)> onStarted;
    std::function<void(int row, const QString &reason)> onFinished;

    // Fetches one entry into stagedPath (a folder entry only has its name checked). Empty when the entry is
    // complete: its download ended well and, where the list gives an MD5, the MD5 matches; otherwise why not.
    // A name that leads out of the program folder, is empty, or names the updater itself is refused.
    QString downloadFile(const PublishedFile &entry, const QString &stagedPath);

  protected:
    void doWork() override;

  private:
    void report(std::function<void()> call);
};
