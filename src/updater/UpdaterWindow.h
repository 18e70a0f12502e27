#pragma once

#include "core/UpdateFiles.h"
#include "core/UpdateStaging.h"
#include "core/UpdaterLock.h"
#include "platform/base/Outcome.h"

#include <QWidget>

#include <memory>
#include <mutex>

class QAction;
class QThread;
class QTreeWidgetItem;
class UpdateStaging;
class UpdateDownloader;
namespace Ui
{
class UpdaterWindow;
}

// The updater's one window: the published files and the two buttons that check and run the update.
class UpdaterWindow : public QWidget
{
    Q_OBJECT
  public:
    // onlyChildrenOf: when not 0, the main program is stopped only among that process's children (tests, so
    // they never stop a program they did not start).
    explicit UpdaterWindow(QWidget *parent = nullptr, qint64 onlyChildrenOf = 0);
    ~UpdaterWindow() override;

    // Whether the platform publishes a newer main program than the one in this folder. The requests run off
    // the GUI thread while the window waits without taking input; then gets the answer, after any message.
    void checkToolVersion(std::function<void(bool newer)> then);
    // The published files, the updater's own executable left out; empty after any failure (shown).
    void getUpdateFiles(std::function<void(PublishedFileList files)> then);

    // Checks the version, then lists the files to update; then runs once the check has ended, however it ended.
    void checkForUpdates(std::function<void()> then = {});
    void installUpdates();

    QAction *actCheckUpdate = nullptr;
    QAction *actRunUpdate = nullptr;

    // Whether the updater is to end: the dealer has answered the restart question, or another updater is
    // already running. Either can be known while the form is still being created (a run started by the
    // argument), before the message loop runs.
    bool ended() const { return m_ended; }

    // Handed to the staging of every run from now on (tests: see UpdateStaging::KillPointForTests).
    void setStagingKillPointForTests(UpdateStaging::KillPoint hook) { m_stagingKillPoint = std::move(hook); }

    // The entries of the last run that have finished.
    int updatedCount() const
    {
        std::lock_guard guard(m_countLock);
        return m_updatedCount;
    }

  signals:
    // A list entry of the run is complete (downloaded and checked, or a folder to create); when all of the
    // run's entries are, the update is put in place.
    void entryCompleted();

  protected:
    void closeEvent(QCloseEvent *e) override;

  private:
    void showUpdateFiles(const PublishedFileList &files);
    // Shows the state of a row of m_rows in the list.
    void showState(int row);
    // Whether a report of run is about a row of the run under way.
    bool isRunRow(int run, int row) const;

    void takeLockAndStart();
    // Takes the updater lock and finishes or undoes what a run cut short left; goes on when this updater may
    // work. update: started by the main program.
    Outcome takeLock(bool update);
    // Puts the update in place once every entry of the run is complete.
    void placeUpdateWhenComplete();
    // Starts the run's downloads; stops, with the reason, when the run cannot start.
    Outcome startDownloads(const PublishedFileList &files);
    // Puts the complete run's files in place; stops, with the reason, when that fails: the folder is then as
    // it was, or the reason says that the undo failed too.
    Outcome placeUpdate();
    void fileStarted(int run, int row);
    void fileFinished(int run, int row, const QString &reason);
    // Ends a run that cannot complete: the dealer is told why, and the main program is started again.
    void runFailed(const Outcome &why);
    void endRun();
    // Hands a download thread still running over to end on its own (platform/base/ThreadLeftovers.h).
    void letDownloaderGo();
    // Starts the main program again when the run ended it.
    void restartMainProgram();

    std::unique_ptr<Ui::UpdaterWindow> ui;
    // The rows the list shows.
    UpdateFileRows m_rows;
    // The platform's base address with exactly one final "/"; set when the form is created.
    QString m_baseUrl;
    // Rows of the list when the last run started, and the entries of that run that finished (under
    // m_countLock).
    int m_updateTotal = 0;
    int m_updatedCount = 0;
    mutable std::mutex m_countLock;
    // Held while the updater runs, so no other updater, and no main program starting, touches its staging
    // folder.
    std::unique_ptr<UpdaterLock> m_lock;
    // The run under way: its staging folder, the entries complete so far, and its download worker with the
    // thread it runs on (created and freed on the GUI thread).
    std::unique_ptr<UpdateStaging> m_staging;
    qint64 m_onlyChildrenOf = 0;
    UpdateStaging::KillPoint m_stagingKillPoint;
    QList<StagedEntry> m_staged;
    UpdateDownloader *m_downloader = nullptr;
    QThread *m_downloadThread = nullptr;
    int m_run = 0;                   // number of the run under way; reports of an earlier one are dropped
    bool m_mainProgramEnded = false; // the run ended a running main program
    bool m_ended = false;
};
