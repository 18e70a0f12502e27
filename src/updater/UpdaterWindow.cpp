#include "updater/UpdaterWindow.h"

#include "core/ProgramSettings.h"
#include "core/VersionRoutines.h"
#include "gui_shared/PublishedVersionCheck.h"
#include "platform/base/ThreadLeftovers.h"
#include "platform/system/Programs.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "updater/RunningPrograms.h"
#include "updater/UpdateDownloader.h"

#include "ui_UpdaterWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QScreen>
#include <QThread>
#include <QTreeWidget>

namespace
{

const QString Caption = QStringLiteral("提示");

enum ListColumn { colNumber, colFileName, colFileType, colMD5, colFileSize, colStatus };

// The program folder without its final separator.
QString ownFolder()
{
    return programFolder().chopped(1);
}

// A run that ended before anything was put in place, or whose replacement was undone whole.
QString unchangedText(const QString &fileName, const QString &reason)
{
    return QStringLiteral("更新失败，程序保持原样，未作任何更改！\n") +
           (fileName.isEmpty() ? reason : fileName + QStringLiteral("：") + reason);
}

// A run that cannot go on, or a start that finds an earlier run it cannot undo: the dealer is told why.
Outcome runFailure(const QString &text)
{
    return Outcome::message(text, Caption, MessageIcon::Error);
}

} // namespace

UpdaterWindow::UpdaterWindow(QWidget *parent, qint64 onlyChildrenOf)
    : QWidget(parent), ui(new Ui::UpdaterWindow), m_onlyChildrenOf(onlyChildrenOf)
{
    ui->setupUi(this);
    QTreeWidget *list = ui->checkUpdateList;
    const int widths[] = {30, 230, 70, 240, 200, 100};
    for (int column = colNumber; column <= colStatus; ++column)
        list->setColumnWidth(column, widths[column]);
    for (int column : {colMD5, colFileSize, colStatus})
        list->headerItem()->setTextAlignment(column, Qt::AlignCenter);

    actCheckUpdate = new QAction(QStringLiteral("检查更新"), this);
    actCheckUpdate->setObjectName(QStringLiteral("actCheckUpdate"));
    actRunUpdate = new QAction(QStringLiteral("执行更新"), this);
    actRunUpdate->setObjectName(QStringLiteral("actRunUpdate"));
    connect(actCheckUpdate, &QAction::triggered, this, [this] { checkForUpdates(); });
    connect(actRunUpdate, &QAction::triggered, this, &UpdaterWindow::installUpdates);
    connect(ui->checkUpdateButton, &QPushButton::clicked, actCheckUpdate, &QAction::trigger);
    connect(ui->runUpdateButton, &QPushButton::clicked, actRunUpdate, &QAction::trigger);
    connect(this, &UpdaterWindow::entryCompleted, this, &UpdaterWindow::placeUpdateWhenComplete);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    takeLockAndStart();
}

UpdaterWindow::~UpdaterWindow()
{
    letDownloaderGo(); // before the staging folder goes with the members
}

void UpdaterWindow::takeLockAndStart()
{
    m_baseUrl = formatUrl(platformBaseUrl());
    const bool update = isUpdateArgument(QCoreApplication::arguments());
    if (!carryOn(takeLock(update), this))
        return;
    if (update)
        checkForUpdates([this] { installUpdates(); });
}

Outcome UpdaterWindow::takeLock(bool update)
{
    m_lock = std::make_unique<UpdaterLock>(ownFolder());
    if (m_lock->heldElsewhere()) {
        // One updater at a time: this one ends before touching anything. Started with "update" by the main
        // program, which has ended meanwhile, it ends quietly: the running updater's window is on the screen
        // and starts the main program again itself; a second box over it would only raise doubt.
        m_ended = true;
        actCheckUpdate->setEnabled(false);
        actRunUpdate->setEnabled(false);
        if (update)
            return Outcome::stop();
        return Outcome::message(QStringLiteral("已有一个更新程序正在运行，请等待它完成！"), Caption,
                                MessageIcon::Information);
    }
    // An update cut short by a kill is finished or undone before anything else happens in the folder.
    const StagingResult leftovers = UpdateStaging::recoverLeftovers(ownFolder());
    if (!leftovers.outcome.goesOn())
        return runFailure(undoFailedText(leftovers));
    return Outcome::goOn();
}

void UpdaterWindow::checkToolVersion(std::function<void(bool newer)> then)
{
    checkPublishedVersionWhileBusy(
        this, m_baseUrl + QStringLiteral("baselist/checkQelShareUpdateVersion?updatetype=toolVersion"),
        programFolder() + QStringLiteral("VantrelTool"), QStringLiteral("当前版本已是最新版，无须更新！"),
        std::move(then));
}

void UpdaterWindow::getUpdateFiles(std::function<void(PublishedFileList files)> then)
{
    const QString url = m_baseUrl + QStringLiteral("baselist/getQelShareUpdateFiles?updatepath=ToolUpdateFile");
    const QString folder = ownFolder();
    runWhileBusy<UpdateFilesReply>(
        this,
        [url, folder](const BackgroundTask::CancelCheck &cancelled) {
            const Result<QByteArray> response = postRequest(url, cancelled);
            UpdateFilesReply reply;
            if (!response.goesOn())
                reply.message = QStringLiteral("获取更新文件失败！\n\r");
            else
                reply = readUpdateFilesReply(*response, folder);
            return reply;
        },
        [this, then = std::move(then)](UpdateFilesReply reply) {
            if (!reply.message.isEmpty())
                showMessage(this, reply.message, Caption, MessageIcon::Warning);
            then(reply.files);
        });
}

void UpdaterWindow::checkForUpdates(std::function<void()> then)
{
    // What follows the check runs however it ends, as it did when the check held the window until it was done;
    // a window closed during the check ends it, and nothing follows.
    if (!then)
        then = [] {};
    checkToolVersion([this, then](bool newer) {
        if (!newer)
            return then();
        getUpdateFiles([this, then](const PublishedFileList &files) {
            showUpdateFiles(files);
            then();
        });
    });
}

void UpdaterWindow::showUpdateFiles(const PublishedFileList &files)
{
    if (files.isEmpty())
        return;
    m_rows.setFiles(files);
    QTreeWidget *list = ui->checkUpdateList;
    list->clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const PublishedFile &file = m_rows.at(i).file;
        auto *row = new QTreeWidgetItem(
            list, {QString::number(i + 1), file.fileName, file.fileType, file.md5, file.fileSize, QString()});
        for (int column : {colMD5, colFileSize, colStatus})
            row->setTextAlignment(column, Qt::AlignCenter);
        showState(i);
    }
}

void UpdaterWindow::showState(int row)
{
    QTreeWidgetItem *item = ui->checkUpdateList->topLevelItem(row);
    if (!item)
        return;
    const UpdateFileRow &entry = m_rows.at(row);
    item->setText(colStatus, updateFileStateText(entry.state));
    item->setToolTip(colStatus, entry.failure);
}

void UpdaterWindow::installUpdates()
{
    if (m_rows.isEmpty() || m_staging)
        return;
    try {
        m_updateTotal = m_rows.size();
        {
            std::lock_guard guard(m_countLock);
            m_updatedCount = 0;
        }
        m_mainProgramEnded = killTask(QStringLiteral("VantrelTool"), m_onlyChildrenOf);
        const Outcome started = startDownloads(m_rows.files());
        if (!started.goesOn())
            runFailed(started);
    } catch (...) {
        endRun();
        showMessage(this, QStringLiteral("更新失败，请关闭系统后重试！"), Caption, MessageIcon::Error);
    }
}

Outcome UpdaterWindow::startDownloads(const PublishedFileList &files)
{
    // A new run never starts over originals an earlier one could not put back: its journal would undo the
    // new files later.
    const StagingResult leftovers = UpdateStaging::recoverLeftovers(ownFolder());
    if (!leftovers.outcome.goesOn())
        return runFailure(undoFailedText(leftovers));
    m_staging = std::make_unique<UpdateStaging>(ownFolder());
    m_staging->killPointForTests = m_stagingKillPoint;
    if (!m_staging->isValid())
        return runFailure(unchangedText(QString(), QStringLiteral("无法创建临时文件夹：") + m_staging->errorString()));
    m_staged = QList<StagedEntry>(files.size());
    // The list is fixed for the run: checking again would refill it under the downloads.
    actCheckUpdate->setEnabled(false);
    actRunUpdate->setEnabled(false);
    const int run = ++m_run;
    m_downloadThread = new QThread;
    m_downloadThread->setObjectName(QStringLiteral("UpdateDownloader"));
    m_downloader = new UpdateDownloader(m_baseUrl + QStringLiteral("updateserver/ToolUpdateFile/"), ownFolder(),
                                        m_staging->path(), files);
    m_downloader->moveToThread(m_downloadThread);
    // Emitted on the worker's thread, handled here on the GUI thread; the run's number drops reports of a run
    // that has ended.
    connect(m_downloader, &UpdateDownloader::fileStarted, this, [this, run](int row) { fileStarted(run, row); });
    connect(m_downloader, &UpdateDownloader::fileFinished, this,
            [this, run](int row, const QString &reason) { fileFinished(run, row, reason); });
    QMetaObject::invokeMethod(m_downloader, &UpdateDownloader::run, Qt::QueuedConnection);
    m_downloadThread->start();
    return Outcome::goOn();
}

void UpdaterWindow::letDownloaderGo()
{
    if (!m_downloadThread)
        return;
    // Nothing of the worker reaches this window any more and nobody waits for it: it is told to stop, ends on
    // its own, and is freed with its thread on the GUI thread once it has.
    disconnect(m_downloader, nullptr, this, nullptr);
    m_downloader->stop();
    QThread *thread = std::exchange(m_downloadThread, nullptr);
    UpdateDownloader *worker = std::exchange(m_downloader, nullptr);
    releaseWhenEnded(thread, [thread, worker] {
        delete worker;
        delete thread;
    });
}

bool UpdaterWindow::isRunRow(int run, int row) const
{
    return run == m_run && m_staging && row >= 0 && row < m_rows.size();
}

void UpdaterWindow::fileStarted(int run, int row)
{
    if (!isRunRow(run, row))
        return;
    m_rows.setState(row, UpdateFileState::Updating);
    showState(row);
    QTreeWidget *list = ui->checkUpdateList;
    QTreeWidgetItem *item = list->topLevelItem(row);
    list->setCurrentItem(item);
    list->scrollToItem(item);
}

void UpdaterWindow::fileFinished(int run, int row, const QString &reason)
{
    if (!isRunRow(run, row))
        return;
    if (!reason.isEmpty()) {
        m_rows.setState(row, UpdateFileState::Failed, reason);
        showState(row);
        return runFailed(runFailure(unchangedText(m_rows.at(row).file.fileName, reason)));
    }
    m_rows.setState(row, UpdateFileState::Updated);
    showState(row);
    const UpdateFileRow &entry = m_rows.at(row);
    m_staged[row] = {localPathOf(entry.file.fileName, ownFolder()),
                     entry.isFile() ? stagedFilePath(m_staging->path(), row) : QString()};
    {
        std::lock_guard guard(m_countLock);
        ++m_updatedCount;
    }
    emit entryCompleted();
}

void UpdaterWindow::runFailed(const Outcome &why)
{
    endRun();
    // No row counts as updated, whatever its download did: the run keeps none of its new files in place.
    m_rows.forgetUpdated();
    for (int row = 0; row < m_rows.size(); ++row)
        showState(row);
    carryOn(why, this);
    restartMainProgram();
}

void UpdaterWindow::restartMainProgram()
{
    if (m_mainProgramEnded)
        startProgram(programFolder() + QStringLiteral("VantrelTool"), QString());
    m_mainProgramEnded = false;
}

void UpdaterWindow::endRun()
{
    letDownloaderGo();
    m_staging.reset(); // with the staging folder go the downloads, unless it keeps originals not put back
    m_staged.clear();
    actCheckUpdate->setEnabled(true);
    actRunUpdate->setEnabled(true);
}

void UpdaterWindow::closeEvent(QCloseEvent *e)
{
    // Closing the window in the middle of a run cancels it before anything is put in place; the main
    // program the run ended starts again, as after a failed run, so the dealer is not left with neither.
    if (m_staging) {
        endRun();
        restartMainProgram();
    }
    QWidget::closeEvent(e);
}

void UpdaterWindow::placeUpdateWhenComplete()
{
    {
        std::lock_guard guard(m_countLock);
        if (m_updatedCount != m_updateTotal || !m_staging)
            return;
    }
    const Outcome placed = placeUpdate();
    if (!placed.goesOn())
        return runFailed(placed);
    endRun();
    const bool restart =
        askYesNo(this, QStringLiteral("更新成功，是否重新打开岫岚云工具？"), Caption, MessageIcon::Information);
    m_ended = true;
    if (restart) {
        startProgram(programFolder() + QStringLiteral("VantrelTool"), QString());
        close();
    } else {
        QCoreApplication::quit();
    }
}

Outcome UpdaterWindow::placeUpdate()
{
    // Every entry is complete: only now is the program folder touched, all of it or none of it.
    const QList<StagedEntry> staged = m_staged;
    letDownloaderGo();
    const StagingResult placed = m_staging->commit(staged);
    if (placed.outcome.goesOn())
        return Outcome::goOn();
    return runFailure(placed.undoFailed ? undoFailedText(placed) : unchangedText(QString(), placed.outcome.text()));
}
