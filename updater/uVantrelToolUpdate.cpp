#include "updater/uVantrelToolUpdate.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WaitCursor.h"
#include "platform/winapi/Processes.h"
#include "platform/winapi/Shell.h"
#include "shell/PublishedVersionCheck.h"
#include "shell/VersionRoutines.h"
#include "shell/uPublicFunction.h"
#include "updater/UpdateThread.h"

#include "ui_FrmVantrelToolUpdate.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QThread>

#include <stdexcept>

QString BaseUrl;
int UpdateTotal = 0;
int UpdatedCount = 0;
std::mutex UpdateLock;
QPointer<TFrmVantrelToolUpdate> FrmVantrelToolUpdate;

namespace
{

const QString Caption = QStringLiteral("提示");

enum TListColumn { colNumber, colFileName, colFileType, colMD5, colFileSize, colStatus };

// The program folder without its final separator.
QString OwnFolder()
{
    return ProgramFolder().chopped(1);
}

// Waits while the GUI keeps handling its messages, so queued downloads run meanwhile.
void PauseWithMessages(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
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

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FrmVantrelToolUpdate = this;
    FormCreate();
}

TFrmVantrelToolUpdate::~TFrmVantrelToolUpdate() = default;

void TFrmVantrelToolUpdate::FormCreate()
{
    BaseUrl = FormatUrl(PlatformBaseUrl());
    if (IsUpdateArgument(QCoreApplication::arguments())) {
        RunHandler([this] {
            actCheckUpdateExecute();
            actRunUpdateExecute();
        });
    }
}

bool TFrmVantrelToolUpdate::CheckToolVersion()
{
    return CheckPublishedVersion(BaseUrl + QStringLiteral("baselist/checkQelShareUpdateVersion?updatetype=toolVersion"),
                                 ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")),
                                 QStringLiteral("当前版本已是最新版，无须更新！"));
}

TFileRecordArr TFrmVantrelToolUpdate::GetUpdateFiles()
{
    TWaitCursor wait;
    QByteArray response;
    QString err;
    TUpdateFilesReply reply;
    if (!PostRequest(BaseUrl + QStringLiteral("baselist/getQelShareUpdateFiles?updatepath=ToolUpdateFile"), response,
                     err))
        reply.Message = QStringLiteral("获取更新文件失败！\n\r");
    else
        reply = ReadUpdateFilesReply(response);
    wait.Restore();
    if (!reply.Message.isEmpty())
        MessageBox(this, reply.Message, Caption, MB_OK | MB_ICONWARNING);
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
    if (list->topLevelItemCount() == 0)
        return;
    try {
        UpdateTotal = list->topLevelItemCount();
        {
            std::lock_guard guard(UpdateLock);
            UpdatedCount = 0;
        }
        EnableDebugPrivilege();
        KillTask(ExecutableName(QStringLiteral("VantrelTool")));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            row->setText(colStatus, QStringLiteral("正在更新"));
            PauseWithMessages(300);
            // The list may have been refilled while the messages ran.
            if (list->topLevelItem(i) != row)
                throw std::runtime_error("the list changed during the run");
            list->setCurrentItem(row);
            list->scrollToItem(row);
            StartDownload(row);
            list->viewport()->update();
            QCoreApplication::processEvents();
        }
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        MessageBox(this, QStringLiteral("更新失败，请关闭系统后重试！"), Caption, MB_OK | MB_ICONERROR);
    }
}

void TFrmVantrelToolUpdate::StartDownload(QTreeWidgetItem *row)
{
    auto *thread = new TUpdateThread;
    thread->FURL = BaseUrl + QStringLiteral("updateserver/ToolUpdateFile/");
    thread->FFileName = row->text(colFileName);
    thread->FFileType = row->text(colFileType);
    thread->FFileMD5 = row->text(colMD5);
    thread->FDownToPath = OwnFolder();
    thread->FListItem = row;
    thread->FWindow = this;
    thread->FreeOnTerminate = true;
    thread->Start();
    UpdateThread = thread;
}

bool TFrmVantrelToolUpdate::event(QEvent *e)
{
    if (int(e->type()) == WM_UPDATEFILEDONE) {
        RunHandler([&] { WMUpdateFileDone(static_cast<TMessageEvent &>(*e)); });
        return true;
    }
    return QWidget::event(e);
}

void TFrmVantrelToolUpdate::WMUpdateFileDone(TMessageEvent &)
{
    {
        std::lock_guard guard(UpdateLock);
        if (UpdatedCount != UpdateTotal)
            return;
    }
    const bool restart = MessageBox(this, QStringLiteral("更新成功，是否重新打开岫岚云工具？"), Caption,
                                    MB_YESNO | MB_ICONINFORMATION) == IDYES;
    FEnded = true;
    if (restart) {
        ShellExecuteW(ProgramFolder() + ExecutableName(QStringLiteral("VantrelTool")), QString());
        close();
    } else {
        QCoreApplication::quit();
    }
}
