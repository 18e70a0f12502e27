#include "shell/uVantrelTool.h"

#include "browser/uMainPage.h"
#include "core/Session.h"
#include "gui/NewOrderChannel.h"
#include "gui/uSelectSoft.h"
#include "platform/cef/ChromiumWindow.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "publishing/AnimatedPicture.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/AutoPublisher.h"
#include "publishing/ErpConnection.h"
#include "publishing/PartsSources.h"
#include "shell/uProgramBody.h"
#include "ui_FrmVantrelTool.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

namespace
{

// The import-source chooser, shown modally and freed afterwards whatever happens.
void RunImportSourceChooser(Session &session, QWidget *owner, TAutoPublisher *publisher, ErpConnection *dataModule)
{
    TFrmSelectSoft chooser(PublishingPartsSources(publisher, dataModule), session, owner);
    chooser.exec();
}

} // namespace

void TFrmVantrelTool::SetDataModule(ErpConnection *dataModule)
{
    FDataModule = dataModule;
}

ErpConnection *TFrmVantrelTool::DataModule() const
{
    return FDataModule;
}

bool TrayIconReachable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TFrmVantrelTool::TFrmVantrelTool(Session &session, TProgramBody &program, QWidget *parent,
                                 NewOrderChannel *noticeChannel)
    : QMainWindow(parent), ui(std::make_unique<Ui::FrmVantrelTool>()), FSession(session), FProgram(program),
      FNoticeChannel(noticeChannel)
{
    Q_INIT_RESOURCE(mainwindow);
    ui->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    // The program lives on in the tray while no window shows: only "退出" or an agreed close ends it, not the
    // closing of whatever window happened to be the last one visible (a message box, the popup browser).
    QApplication::setQuitOnLastWindowClosed(false);

    auto *image1 = new QLabel(ui->rzPanelTitle);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(QPixmap(QStringLiteral(":/mainwindow/TitleBackground.png")));
    image1->setScaledContents(true);
    image1->lower();
    ui->rzPanelTitle->installEventFilter(this);
    ui->rzToolBtnPublishPart->setDefaultAction(ui->actPublishPart);

    pmExit = new QMenu(this);
    pmExit->setObjectName(QStringLiteral("pmExit"));
    QAction *exitItem = pmExit->addAction(ui->actExit->icon(), QStringLiteral("退出") + QString(44, u' '));
    connect(exitItem, &QAction::triggered, ui->actExit, &QAction::trigger);
    ui->rzToolBtnUserName->setMenu(pmExit);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({ui->actShowWindow, ui->actHideWindow, ui->actExit});
    TrayIcon1 = new QSystemTrayIcon(QIcon(QStringLiteral(":/mainwindow/Tray.png")), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(windowTitle());
    TrayIcon1->setContextMenu(PopupMenu1);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            actShowWindowExecute();
    });
    TrayIcon1->show();

    connect(ui->actShowWindow, &QAction::triggered, this, &TFrmVantrelTool::actShowWindowExecute);
    connect(ui->actHideWindow, &QAction::triggered, this, &TFrmVantrelTool::actHideWindowExecute);
    connect(ui->actExit, &QAction::triggered, this, &TFrmVantrelTool::actExitExecute);
    connect(ui->actPublishPart, &QAction::triggered, this, &TFrmVantrelTool::actPublishPartExecute);
    connect(ui->rzToolBtnMainCanelPublish, &QToolButton::clicked, this,
            &TFrmVantrelTool::rzToolBtnMainCanelPublishClick);
    connect(ui->rzToolBtnMyMsg, &QToolButton::clicked, this, &TFrmVantrelTool::rzToolBtnMyMsgClick);
    connect(ui->RzPageControlQel, &QTabWidget::currentChanged, this, &TFrmVantrelTool::RzPageControlQelChange);
    connect(ui->RzPageControlQel, &QTabWidget::tabCloseRequested, this, &TFrmVantrelTool::RzPageControlQelClose);
    connect(ui->RzPageControlQel, &QTabWidget::tabBarDoubleClicked, this, &TFrmVantrelTool::RzPageControlQelDblClick);

    // The indicator shows whether a publishing thread runs, whoever started or stopped it.
    FAutoPublisher = std::make_unique<TAutoPublisher>();
    FAutoPublisher->SetMessageWindow(this);
    connect(FAutoPublisher.get(), &TAutoPublisher::RunningChanged, this, &TFrmVantrelTool::showPublishingIndicator);
    connect(FAutoPublisher.get(), &TAutoPublisher::FailureChanged, this, &TFrmVantrelTool::ShowAutoPublishFailure);

    FormCreate();
}

TFrmVantrelTool::~TFrmVantrelTool()
{
    FormDestroy();
    // The pages go now, while the window is still whole; they find no page list and drop nothing.
    delete ui->mdiArea;
}

void TFrmVantrelTool::FormCreate()
{
    FSession.clearOnlineErp();
    PageList = new QList<PTFrmPageList>;
    CanChange = true;

    // The indicator's picture is decoration: without it the window works the same.
    SetAnimatedPicture(ui->imgMainAutoPublish, QStringLiteral(":/mainwindow/AutoPublish.gif"));
    if (QMovie *movie = ui->imgMainAutoPublish->movie())
        movie->start();
}

void TFrmVantrelTool::FormShow()
{
    RunHandler([&] {
        ui->RzLabelCustName->setText(FSession.customerName());
        ui->rzToolBtnUserName->setText(FSession.userName());
        QPointer<QWidget> homePage = FHomePage.data();
        const TFormClass homePageClass{&TFrmMainPage::staticMetaObject, [this](QWidget *owner) -> QWidget * {
                                           return new TFrmMainPage(FSession, owner);
                                       }};
        BaseOpenMDIForm(homePageClass, homePage, this);
        FHomePage = qobject_cast<TFrmMainPage *>(homePage.data());
        SearchMDIForm(QStringLiteral("TFrmMainPage"));
        if (FNoticeChannel)
            FNoticeChannel->Connect(FSession.customerNo(), this);
    });
}

void TFrmVantrelTool::FormDestroy()
{
    if (PageList) {
        for (PTFrmPageList entry : std::as_const(*PageList)) {
            entry->Page_Form = nullptr;
            entry->Page_Tab = nullptr;
            delete entry;
        }
        delete std::exchange(PageList, nullptr);
    }
    aPTFrmPageList = nullptr;
    // The thread must end before what it reports to goes; its statements and requests have time limits, so
    // this wait ends. Nothing is left on screen meanwhile that would seem frozen.
    if (FAutoPublisher->Running()) {
        hide();
        TrayIcon1->hide();
    }
    FAutoPublisher->StopAndWait();
}

void TFrmVantrelTool::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFrmVantrelTool::closeEvent(QCloseEvent *e)
{
    // The window system's close (title-bar button, system menu, Alt+F4) only hides the window into the tray.
    if (e->spontaneous()) {
        e->ignore();
        setWindowState(windowState() | Qt::WindowMinimized);
        return;
    }
    if (!AskYesNo(this, QStringLiteral("您确定要退出系统吗？"), QStringLiteral("提示"), MessageIcon::Question)) {
        e->ignore();
        return;
    }
    e->accept();
    CloseBrowsersThen([this] { FProgram.Terminate(); });
}

void TFrmVantrelTool::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && isVisible())
        QTimer::singleShot(0, this, &TFrmVantrelTool::ApplicationEvents1Minimize);
}

bool TFrmVantrelTool::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ui->rzPanelTitle && e->type() == QEvent::Resize) {
        if (auto *image1 = ui->rzPanelTitle->findChild<QLabel *>(QStringLiteral("Image1")))
            image1->setGeometry(ui->rzPanelTitle->rect());
    }
    return QMainWindow::eventFilter(watched, e);
}

void TFrmVantrelTool::showPublishingIndicator(bool shown)
{
    ui->rzPanelMainAutoPublish->setVisible(shown);
}

// A failed cycle shows where the dealer looks without opening anything: on the indicator and on the tray icon.
void TFrmVantrelTool::ShowAutoPublishFailure(const QString &text)
{
    SetIndicatorToolTip(ui->rzPanelMainAutoPublish, text);
    TrayIcon1->setToolTip(text.isEmpty() ? windowTitle() : windowTitle() + u'\n' + text);
}

// Hidden without a tray icon, the window could not be brought back and the program not ended but by killing it:
// without a tray it stays minimized, where the desktop's task list finds it. Asked each time, as a panel with
// a tray may start after the program.
void TFrmVantrelTool::ApplicationEvents1Minimize()
{
    if (isMinimized() && (FTrayIconReachable ? FTrayIconReachable() : TrayIconReachable()))
        actHideWindowExecute();
}

// Hidden, the window counts as minimized; it is not told so again, since a window system that reports the
// state back late would minimize the window again after the dealer has restored it.
void TFrmVantrelTool::actHideWindowExecute()
{
    hide();
}

void TFrmVantrelTool::actShowWindowExecute()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
}

void TFrmVantrelTool::actExitExecute()
{
    RunHandler([&] {
        if (!AskYesNo(this, QStringLiteral("您确定要退出系统吗？"), QStringLiteral("提示"), MessageIcon::Question))
            return;
        CloseBrowsersThen([this] {
            FProgram.FreeBrowserRuntime();
            FProgram.Terminate();
        });
    });
}

// The program ends only once every browser page of it (the home page's, the popup's) has gone: Qt WebEngine
// takes a page down in steps that need the message loop, and a page must go before the runtime does.
void TFrmVantrelTool::CloseBrowsersThen(std::function<void()> next)
{
    CloseBrowsers(QApplication::topLevelWidgets(), this, std::move(next));
}

void TFrmVantrelTool::actPublishPartExecute()
{
    RunHandler([&] { RunImportSourceChooser(FSession, this, FAutoPublisher.get(), FDataModule); });
}

void TFrmVantrelTool::rzToolBtnMainCanelPublishClick()
{
    RunHandler([&] { CancelAutoPublish(this, FAutoPublisher.get(), ui->rzPanelMainAutoPublish); });
}

void TFrmVantrelTool::rzToolBtnMyMsgClick() {}
