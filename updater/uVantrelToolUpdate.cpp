#include "updater/uVantrelToolUpdate.h"

#include "core/ProgramSettings.h"
#include "core/VersionRoutines.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WaitCursor.h"
#include "platform/winapi/Processes.h"
#include "platform/winapi/Programs.h"
#include "shell/PublishedVersionCheck.h"
#include "updater/UpdateThread.h"

#include "ui_FrmVantrelToolUpdate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QScreen>
#include <QTreeWidget>

namespace
{

const QString Caption = QStringLiteral("提示");

enum TListColumn { colNumber, colFileName, colFileType, colMD5, colFileSize, colStatus };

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

TFrmVantrelToolUpdate::TFrmVantrelToolUpdate(QWidget *parent) : QWidget(parent), ui(new Ui::FrmVantrelToolUpdate)
{
    ui->setupUi(this);
    QTreeWidget *list = ui->rzListViewCheckUpdate;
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
    connect(ui->rzBtnCheckUpdate, &QPushButton::clicked, actCheckUpdate, &QAction::trigger);
    connect(ui->rzBtnRunUpdate, &QPushButton::clicked, actRunUpdate, &QAction::trigger);
    connect(this, &TFrmVantrelToolUpdate::entryCompleted, this,
            [this] { RunHandler([this] { placeUpdateWhenComplete(); }); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TFrmVantrelToolUpdate::~TFrmVantrelToolUpdate() = default;

void TFrmVantrelToolUpdate::FormCreate()
{
    FBaseUrl = FormatUrl(PlatformBaseUrl());
    const bool update = IsUpdateArgument(QCoreApplication::arguments());
    FLock = std::make_unique<TUpdaterLock>(OwnFolder());
    if (FLock->HeldElsewhere()) {
        // One updater at a time: this one ends before touching anything. Started with "update" by the main
        // program, which has ended meanwhile, it ends quietly: the running updater's window is on the screen
        // and starts the main program again itself; a second box over it would only raise doubt.
        FEnded = true;
        actCheckUpdate->setEnabled(false);
        actRunUpdate->setEnabled(false);
        if (!update)
            ShowMessage(this, QStringLiteral("已有一个更新程序正在运行，请等待它完成！"), Caption,
                        MessageIcon::Information);
        return;
    }
    // An update cut short by a kill is finished or undone before anything else happens in the folder.
    const TStagingResult leftovers = TUpdateStaging::RecoverLeftovers(OwnFolder());
    if (!leftovers.Ok) {
        ShowMessage(this, UndoFailedText(leftovers), Caption, MessageIcon::Error);
        return;
    }
    if (update) {
        RunHandler([this] {
            actCheckUpdateExecute();
            actRunUpdateExecute();
        });
    }
}

bool TFrmVantrelToolUpdate::CheckToolVersion()
{
    return CheckPublishedVersion(FBaseUrl +
                                     QStringLiteral("baselist/checkQelShareUpdateVersion?updatetype=toolVersion"),
                                 ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")),
                                 QStringLiteral("当前版本已是最新版，无须更新！"));
}

TFileRecordArr TFrmVantrelToolUpdate::GetUpdateFiles()
{
    TWaitCursor wait;
    QByteArray response;
    QString err;
    TUpdateFilesReply reply;
    if (!PostRequest(FBaseUrl + QStringLiteral("baselist/getQelShareUpdateFiles?updatepath=ToolUpdateFile"), response,
                     err))
        reply.Message = QStringLiteral("获取更新文件失败！\n\r");
    else
        reply = ReadUpdateFilesReply(response, OwnFolder());
    wait.Restore();
    if (!reply.Message.isEmpty())
        ShowMessage(this, reply.Message, Caption, MessageIcon::Warning);
    return reply.Files;
}

void TFrmVantrelToolUpdate::actCheckUpdateExecute()
{
    if (!CheckToolVersion())
        return;
    const TFileRecordArr files = GetUpdateFiles();
    if (files.isEmpty())
        return;
    QTreeWidget *list = ui->rzListViewCheckUpdate;
    list->clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TFileRecord &file = files[i];
        auto *row = new QTreeWidgetItem(list, {QString::number(i + 1), file.FileName, file.FileType, file.MD5,
                                               file.FileSize, QStringLiteral("待更新")});
        for (int column : {colMD5, colFileSize, colStatus})
            row->setTextAlignment(column, Qt::AlignCenter);
    }
}

void TFrmVantrelToolUpdate::actRunUpdateExecute()
{
    QTreeWidget *list = ui->rzListViewCheckUpdate;
    if (list->topLevelItemCount() == 0 || FStaging)
        return;
    try {
        FUpdateTotal = list->topLevelItemCount();
        {
            std::lock_guard guard(FCountLock);
            FUpdatedCount = 0;
        }
        TFileRecordArr files;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = list->topLevelItem(i);
            files.append({row->text(colFileType), row->text(colFileName), row->text(colMD5), row->text(colFileSize)});
        }
        EnableDebugPrivilege();
        FMainProgramEnded = KillTask(ExecutableName(QStringLiteral("VantrelTool")));
        StartDownloads(files);
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        EndRun();
        ShowMessage(this, QStringLiteral("更新失败，请关闭系统后重试！"), Caption, MessageIcon::Error);
    }
}

void TFrmVantrelToolUpdate::StartDownloads(const TFileRecordArr &files)
{
    // A new run never starts over originals an earlier one could not put back: its journal would undo the
    // new files later.
    const TStagingResult leftovers = TUpdateStaging::RecoverLeftovers(OwnFolder());
    if (!leftovers.Ok)
        return RunFailed(UndoFailedText(leftovers));
    FStaging = std::make_unique<TUpdateStaging>(OwnFolder());
    if (!FStaging->IsValid())
        return RunFailed(UnchangedText(QString(), QStringLiteral("无法创建临时文件夹：") + FStaging->ErrorString()));
    FStaged = QList<TStagedEntry>(files.size());
    // The list is fixed for the run: checking again would refill it under the downloads.
    actCheckUpdate->setEnabled(false);
    actRunUpdate->setEnabled(false);
    const int run = ++FRun;
    UpdateThread = std::make_unique<TUpdateThread>();
    UpdateThread->FURL = FBaseUrl + QStringLiteral("updateserver/ToolUpdateFile/");
    UpdateThread->FDownToPath = OwnFolder();
    UpdateThread->FStagingPath = FStaging->Path();
    UpdateThread->FFiles = files;
    UpdateThread->FWindow = this;
    UpdateThread->OnStarted = [this, run](int row) { RunHandler([&] { FileStarted(run, row); }); };
    UpdateThread->OnFinished = [this, run](int row, const QString &reason) {
        RunHandler([&] { FileFinished(run, row, reason); });
    };
    UpdateThread->Start();
}

void TFrmVantrelToolUpdate::FileStarted(int run, int row)
{
    QTreeWidget *list = ui->rzListViewCheckUpdate;
    QTreeWidgetItem *item = list->topLevelItem(row);
    if (run != FRun || !FStaging || !item)
        return;
    item->setText(colStatus, QStringLiteral("正在更新"));
    list->setCurrentItem(item);
    list->scrollToItem(item);
}

void TFrmVantrelToolUpdate::FileFinished(int run, int row, const QString &reason)
{
    QTreeWidgetItem *item = ui->rzListViewCheckUpdate->topLevelItem(row);
    if (run != FRun || !FStaging || !item)
        return;
    if (!reason.isEmpty()) {
        item->setText(colStatus, QStringLiteral("更新失败"));
        item->setToolTip(colStatus, reason);
        return RunFailed(UnchangedText(item->text(colFileName), reason));
    }
    item->setText(colStatus, QStringLiteral("更新完成"));
    const bool file = item->text(colFileType) == FileEntryType();
    FStaged[row] = {LocalPathOf(item->text(colFileName), OwnFolder()),
                    file ? StagedFilePath(FStaging->Path(), row) : QString()};
    {
        std::lock_guard guard(FCountLock);
        ++FUpdatedCount;
    }
    emit entryCompleted();
}

void TFrmVantrelToolUpdate::RunFailed(const QString &text)
{
    EndRun();
    // No row counts as updated, whatever its download did: the run keeps none of its new files in place.
    QTreeWidget *list = ui->rzListViewCheckUpdate;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(colStatus) == QStringLiteral("更新完成"))
            list->topLevelItem(i)->setText(colStatus, QStringLiteral("待更新"));
    ShowMessage(this, text, Caption, MessageIcon::Error);
    RestartMainProgram();
}

void TFrmVantrelToolUpdate::RestartMainProgram()
{
    if (FMainProgramEnded)
        StartProgram(ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")), QString());
    FMainProgramEnded = false;
}

void TFrmVantrelToolUpdate::EndRun()
{
    UpdateThread.reset(); // stops a download still running and waits for it
    FStaging.reset();     // with the staging folder go the downloads, unless it keeps originals not put back
    FStaged.clear();
    actCheckUpdate->setEnabled(true);
    actRunUpdate->setEnabled(true);
}

void TFrmVantrelToolUpdate::closeEvent(QCloseEvent *e)
{
    // Closing the window in the middle of a run cancels it before anything is put in place; the main
    // program the run ended starts again, as after a failed run, so the dealer is not left with neither.
    if (FStaging) {
        EndRun();
        RestartMainProgram();
    }
    QWidget::closeEvent(e);
}

void TFrmVantrelToolUpdate::placeUpdateWhenComplete()
{
    {
        std::lock_guard guard(FCountLock);
        if (FUpdatedCount != FUpdateTotal || !FStaging)
            return;
    }
    // Every entry is complete: only now is the program folder touched, all of it or none of it.
    const QList<TStagedEntry> staged = FStaged;
    UpdateThread.reset();
    const TStagingResult placed = FStaging->Commit(staged);
    if (!placed.Ok)
        return RunFailed(placed.UndoFailed ? UndoFailedText(placed) : UnchangedText(QString(), placed.Error));
    EndRun();
    const bool restart =
        AskYesNo(this, QStringLiteral("更新成功，是否重新打开岫岚云工具？"), Caption, MessageIcon::Information);
    FEnded = true;
    if (restart) {
        StartProgram(ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")), QString());
        close();
    } else {
        QCoreApplication::quit();
    }
}
