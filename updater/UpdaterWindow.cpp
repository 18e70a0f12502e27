#include "updater/UpdaterWindow.h"

#include "core/ProgramSettings.h"
#include "core/VersionRoutines.h"
#include "gui_shared/PublishedVersionCheck.h"
#include "platform/base/Abort.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/system/Processes.h"
#include "platform/system/Programs.h"
#include "updater/RunningPrograms.h"
#include "updater/UpdateDownloader.h"

#include "ui_UpdaterWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QScreen>
#include <QTreeWidget>

namespace
{

const QString Caption = QStringLiteral("提示");

enum ListColumn { colNumber, colFileName, colFileType, colMD5, colFileSize, colStatus };

// The program folder without its final separator.
QString OwnFolder()
{
    return ProgramFolder().chopped(1);
}

// A run that ended before anything was put in place, or whose replacement was undone whole.
QString UnchangedText(const QString &fileName, const QString &reason)
{
    return QStringLiteral("更新失败，程序保持原样，未作任何更改！\n") +
           (fileName.isEmpty() ? reason : fileName + QStringLiteral("：") + reason);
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
    connect(actCheckUpdate, &QAction::triggered, this, [this] { RunHandler([this] { actCheckUpdateExecute(); }); });
    connect(actRunUpdate, &QAction::triggered, this, [this] { RunHandler([this] { actRunUpdateExecute(); }); });
    connect(ui->checkUpdateButton, &QPushButton::clicked, actCheckUpdate, &QAction::trigger);
    connect(ui->runUpdateButton, &QPushButton::clicked, actRunUpdate, &QAction::trigger);
    connect(this, &UpdaterWindow::entryCompleted, this, [this] { RunHandler([this] { placeUpdateWhenComplete(); }); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

UpdaterWindow::~UpdaterWindow() = default;

void UpdaterWindow::FormCreate()
{
    m_baseUrl = FormatUrl(PlatformBaseUrl());
    const bool update = IsUpdateArgument(QCoreApplication::arguments());
    m_lock = std::make_unique<UpdaterLock>(OwnFolder());
    if (m_lock->HeldElsewhere()) {
        // One updater at a time: this one ends before touching anything. Started with "update" by the main
        // program, which has ended meanwhile, it ends quietly: the running updater's window is on the screen
        // and starts the main program again itself; a second box over it would only raise doubt.
        m_ended = true;
        actCheckUpdate->setEnabled(false);
        actRunUpdate->setEnabled(false);
        if (!update)
            ShowMessage(this, QStringLiteral("已有一个更新程序正在运行，请等待它完成！"), Caption,
                        MessageIcon::Information);
        return;
    }
    // An update cut short by a kill is finished or undone before anything else happens in the folder.
    const StagingResult leftovers = UpdateStaging::RecoverLeftovers(OwnFolder());
    if (!leftovers.Ok) {
        ShowMessage(this, UndoFailedText(leftovers), Caption, MessageIcon::Error);
        return;
    }
    if (update)
        RunHandler([this] { actCheckUpdateExecute([this] { actRunUpdateExecute(); }); });
}

void UpdaterWindow::CheckToolVersion(std::function<void(bool newer)> then)
{
    CheckPublishedVersionWhileBusy(
        this, m_baseUrl + QStringLiteral("baselist/checkQelShareUpdateVersion?updatetype=toolVersion"),
        ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")),
        QStringLiteral("当前版本已是最新版，无须更新！"), std::move(then));
}

void UpdaterWindow::GetUpdateFiles(std::function<void(PublishedFileList files)> then)
{
    const QString url = m_baseUrl + QStringLiteral("baselist/getQelShareUpdateFiles?updatepath=ToolUpdateFile");
    const QString folder = OwnFolder();
    RunWhileBusy<UpdateFilesReply>(
        this,
        [url, folder](const BackgroundTask::CancelCheck &cancelled) {
            QByteArray response;
            QString err;
            UpdateFilesReply reply;
            if (!PostRequest(url, response, err, cancelled))
                reply.Message = QStringLiteral("获取更新文件失败！\n\r");
            else
                reply = ReadUpdateFilesReply(response, folder);
            return reply;
        },
        [this, then = std::move(then)](UpdateFilesReply reply) {
            if (!reply.Message.isEmpty())
                ShowMessage(this, reply.Message, Caption, MessageIcon::Warning);
            then(reply.Files);
        });
}

void UpdaterWindow::actCheckUpdateExecute(std::function<void()> then)
{
    // What follows the check runs however it ends, as it did when the check held the window until it was done;
    // a window closed during the check ends it, and nothing follows.
    if (!then)
        then = [] {};
    CheckToolVersion([this, then](bool newer) {
        if (!newer)
            return then();
        GetUpdateFiles([this, then](const PublishedFileList &files) {
            ShowUpdateFiles(files);
            then();
        });
    });
}

void UpdaterWindow::ShowUpdateFiles(const PublishedFileList &files)
{
    if (files.isEmpty())
        return;
    QTreeWidget *list = ui->checkUpdateList;
    list->clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PublishedFile &file = files[i];
        auto *row = new QTreeWidgetItem(list, {QString::number(i + 1), file.FileName, file.FileType, file.MD5,
                                               file.FileSize, QStringLiteral("待更新")});
        for (int column : {colMD5, colFileSize, colStatus})
            row->setTextAlignment(column, Qt::AlignCenter);
    }
}

void UpdaterWindow::actRunUpdateExecute()
{
    QTreeWidget *list = ui->checkUpdateList;
    if (list->topLevelItemCount() == 0 || m_staging)
        return;
    try {
        m_updateTotal = list->topLevelItemCount();
        {
            std::lock_guard guard(m_countLock);
            m_updatedCount = 0;
        }
        PublishedFileList files;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = list->topLevelItem(i);
            files.append({row->text(colFileType), row->text(colFileName), row->text(colMD5), row->text(colFileSize)});
        }
        EnableDebugPrivilege();
        m_mainProgramEnded = KillTask(ExecutableName(QStringLiteral("VantrelTool")), m_onlyChildrenOf);
        StartDownloads(files);
    } catch (const SilentAbort &) {
        throw;
    } catch (...) {
        EndRun();
        ShowMessage(this, QStringLiteral("更新失败，请关闭系统后重试！"), Caption, MessageIcon::Error);
    }
}

void UpdaterWindow::StartDownloads(const PublishedFileList &files)
{
    // A new run never starts over originals an earlier one could not put back: its journal would undo the
    // new files later.
    const StagingResult leftovers = UpdateStaging::RecoverLeftovers(OwnFolder());
    if (!leftovers.Ok)
        return RunFailed(UndoFailedText(leftovers));
    m_staging = std::make_unique<UpdateStaging>(OwnFolder());
    m_staging->KillPointForTests = m_stagingKillPoint;
    if (!m_staging->IsValid())
        return RunFailed(UnchangedText(QString(), QStringLiteral("无法创建临时文件夹：") + m_staging->ErrorString()));
    m_staged = QList<StagedEntry>(files.size());
    // The list is fixed for the run: checking again would refill it under the downloads.
    actCheckUpdate->setEnabled(false);
    actRunUpdate->setEnabled(false);
    const int run = ++m_run;
    m_downloader = std::make_unique<UpdateDownloader>();
    m_downloader->m_url = m_baseUrl + QStringLiteral("updateserver/ToolUpdateFile/");
    m_downloader->m_downToPath = OwnFolder();
    m_downloader->m_stagingPath = m_staging->Path();
    m_downloader->m_files = files;
    m_downloader->m_window = this;
    m_downloader->OnStarted = [this, run](int row) { RunHandler([&] { FileStarted(run, row); }); };
    m_downloader->OnFinished = [this, run](int row, const QString &reason) {
        RunHandler([&] { FileFinished(run, row, reason); });
    };
    m_downloader->Start();
}

void UpdaterWindow::FileStarted(int run, int row)
{
    QTreeWidget *list = ui->checkUpdateList;
    QTreeWidgetItem *item = list->topLevelItem(row);
    if (run != m_run || !m_staging || !item)
        return;
    item->setText(colStatus, QStringLiteral("正在更新"));
    list->setCurrentItem(item);
    list->scrollToItem(item);
}

void UpdaterWindow::FileFinished(int run, int row, const QString &reason)
{
    QTreeWidgetItem *item = ui->checkUpdateList->topLevelItem(row);
    if (run != m_run || !m_staging || !item)
        return;
    if (!reason.isEmpty()) {
        item->setText(colStatus, QStringLiteral("更新失败"));
        item->setToolTip(colStatus, reason);
        return RunFailed(UnchangedText(item->text(colFileName), reason));
    }
    item->setText(colStatus, QStringLiteral("更新完成"));
    const bool file = item->text(colFileType) == FileEntryType();
    m_staged[row] = {LocalPathOf(item->text(colFileName), OwnFolder()),
                     file ? StagedFilePath(m_staging->Path(), row) : QString()};
    {
        std::lock_guard guard(m_countLock);
        ++m_updatedCount;
    }
    emit entryCompleted();
}

void UpdaterWindow::RunFailed(const QString &text)
{
    EndRun();
    // No row counts as updated, whatever its download did: the run keeps none of its new files in place.
    QTreeWidget *list = ui->checkUpdateList;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(colStatus) == QStringLiteral("更新完成"))
            list->topLevelItem(i)->setText(colStatus, QStringLiteral("待更新"));
    ShowMessage(this, text, Caption, MessageIcon::Error);
    RestartMainProgram();
}

void UpdaterWindow::RestartMainProgram()
{
    if (m_mainProgramEnded)
        StartProgram(ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")), QString());
    m_mainProgramEnded = false;
}

void UpdaterWindow::EndRun()
{
    m_downloader.reset(); // stops a download still running and waits for it
    m_staging.reset();    // with the staging folder go the downloads, unless it keeps originals not put back
    m_staged.clear();
    actCheckUpdate->setEnabled(true);
    actRunUpdate->setEnabled(true);
}

void UpdaterWindow::closeEvent(QCloseEvent *e)
{
    // Closing the window in the middle of a run cancels it before anything is put in place; the main
    // program the run ended starts again, as after a failed run, so the dealer is not left with neither.
    if (m_staging) {
        EndRun();
        RestartMainProgram();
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
    // Every entry is complete: only now is the program folder touched, all of it or none of it.
    const QList<StagedEntry> staged = m_staged;
    m_downloader.reset();
    const StagingResult placed = m_staging->Commit(staged);
    if (!placed.Ok)
        return RunFailed(placed.UndoFailed ? UndoFailedText(placed) : UnchangedText(QString(), placed.Error));
    EndRun();
    const bool restart =
        AskYesNo(this, QStringLiteral("更新成功，是否重新打开岫岚云工具？"), Caption, MessageIcon::Information);
    m_ended = true;
    if (restart) {
        StartProgram(ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")), QString());
        close();
    } else {
        QCoreApplication::quit();
    }
}
