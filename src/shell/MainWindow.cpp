#include "shell/MainWindow.h"

#include "browser/PlatformHomePage.h"
#include "core/Session.h"
#include "gui/NewOrderChannel.h"
#include "gui/SourceChooser.h"
#include "platform/webengine/BrowserView.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/AnimatedPicture.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ErpConnection.h"
#include "publishing/PartsSources.h"
#include "shell/ProgramBody.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

namespace
{

// The import-source chooser, shown modally and freed afterwards whatever happens.
void runImportSourceChooser(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                            ErpConnection *erpConnection)
{
    SourceChooser chooser(publishingPartsSources(publisher, erpConnection), session, owner);
    chooser.exec();
}

} // namespace

void MainWindow::setErpConnection(ErpConnection *erpConnection)
{
    m_erpConnection = erpConnection;
}

ErpConnection *MainWindow::erpConnection() const
{
    return m_erpConnection;
}

bool trayIconReachable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

MainWindow::MainWindow(Session &session, ProgramBody &program, QWidget *parent, NewOrderChannel *noticeChannel)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()), m_session(session), m_program(program),
      m_noticeChannel(noticeChannel)
{
    Q_INIT_RESOURCE(mainwindow);
    ui->setupUi(this);
    // The title panel sits above the central widget, which the home page takes once the window is first shown.
    setMenuWidget(ui->titlePanel);
    setWindowState(Qt::WindowMaximized);
    // The program lives on in the tray while no window shows: only "退出" or an agreed close ends it, not the
    // closing of whatever window happened to be the last one visible (a message box, the popup browser).
    QApplication::setQuitOnLastWindowClosed(false);

    auto *titleImage = new QLabel(ui->titlePanel);
    titleImage->setObjectName(QStringLiteral("titleImage"));
    titleImage->setPixmap(QPixmap(QStringLiteral(":/mainwindow/TitleBackground.png")));
    titleImage->setScaledContents(true);
    titleImage->lower();
    ui->titlePanel->installEventFilter(this);
    ui->publishPartButton->setDefaultAction(ui->actPublishPart);

    userMenu = new QMenu(this);
    userMenu->setObjectName(QStringLiteral("userMenu"));
    QAction *exitItem = userMenu->addAction(ui->actExit->icon(), QStringLiteral("退出") + QString(44, u' '));
    connect(exitItem, &QAction::triggered, ui->actExit, &QAction::trigger);
    ui->userNameButton->setMenu(userMenu);

    trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("trayMenu"));
    trayMenu->addActions({ui->actShowWindow, ui->actHideWindow, ui->actExit});
    trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/mainwindow/Tray.png")), this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayIcon->setToolTip(windowTitle());
    trayIcon->setContextMenu(trayMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
    trayIcon->show();

    connect(ui->actShowWindow, &QAction::triggered, this, &MainWindow::restoreFromTray);
    connect(ui->actHideWindow, &QAction::triggered, this, &MainWindow::hideToTray);
    connect(ui->actExit, &QAction::triggered, this, &MainWindow::askAndExit);
    connect(ui->actPublishPart, &QAction::triggered, this, &MainWindow::choosePartsSource);
    connect(ui->mainCancelPublishButton, &QToolButton::clicked, this, &MainWindow::stopAutoPublishFromMain);
    connect(ui->myMessagesButton, &QToolButton::clicked, this, &MainWindow::showMyMessages);

    // The indicator shows whether a publishing thread runs, whoever started or stopped it.
    m_autoPublisher = std::make_unique<AutoPublishRunner>();
    m_autoPublisher->setMessageWindow(this);
    connect(m_autoPublisher.get(), &AutoPublishRunner::runningChanged, this, &MainWindow::showPublishingIndicator);
    connect(m_autoPublisher.get(), &AutoPublishRunner::failureChanged, this, &MainWindow::showAutoPublishFailure);

    prepareIndicators();
}

MainWindow::~MainWindow()
{
    // The thread is asked to stop and let go: it ends on its own and reports to nothing any more.
    m_autoPublisher->stopForGood();
    // The home page goes now, while the window is still whole.
    delete m_homePage.data();
}

void MainWindow::prepareIndicators()
{
    m_session.clearOnlineErp();

    // The indicator's picture is decoration: without it the window works the same.
    setAnimatedPicture(ui->imgMainAutoPublish, QStringLiteral(":/mainwindow/AutoPublish.gif"));
    if (QMovie *movie = ui->imgMainAutoPublish->movie())
        movie->start();
}

void MainWindow::showUserAndHomePage()
{
    ui->custNameLabel->setText(m_session.customerName());
    ui->userNameButton->setText(m_session.userName());
    showHomePage();
    if (m_noticeChannel)
        m_noticeChannel->connect(m_session.customerNo(), this);
}

// The home page is made the first time the window shows and fills the window below the title panel; each
// showing gives it the focus.
void MainWindow::showHomePage()
{
    if (!m_homePage) {
        m_homePage = new PlatformHomePage(m_session, this);
        setCentralWidget(m_homePage);
    }
    m_homePage->show();
    m_homePage->setFocus();
}

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!e->spontaneous())
        showUserAndHomePage();
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // The window system's close (title-bar button, system menu, Alt+F4) only hides the window into the tray.
    if (e->spontaneous()) {
        e->ignore();
        setWindowState(windowState() | Qt::WindowMinimized);
        return;
    }
    if (!askYesNo(this, QStringLiteral("您确定要退出系统吗？"), QStringLiteral("提示"), MessageIcon::Question)) {
        e->ignore();
        return;
    }
    e->accept();
    closeBrowsersThen([this] { m_program.terminate(); });
}

void MainWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && isVisible())
        QTimer::singleShot(0, this, &MainWindow::hideIfMinimized);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ui->titlePanel && e->type() == QEvent::Resize) {
        if (auto *titleImage = ui->titlePanel->findChild<QLabel *>(QStringLiteral("titleImage")))
            titleImage->setGeometry(ui->titlePanel->rect());
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::showPublishingIndicator(bool shown)
{
    ui->mainAutoPublishPanel->setVisible(shown);
}

// A failed cycle shows where the dealer looks without opening anything: on the indicator and on the tray icon.
void MainWindow::showAutoPublishFailure(const QString &text)
{
    setIndicatorToolTip(ui->mainAutoPublishPanel, text);
    trayIcon->setToolTip(text.isEmpty() ? windowTitle() : windowTitle() + u'\n' + text);
}

// Hidden without a tray icon, the window could not be brought back and the program not ended but by killing it:
// without a tray it stays minimized, where the desktop's task list finds it. Asked each time, as a panel with
// a tray may start after the program.
void MainWindow::hideIfMinimized()
{
    if (isMinimized() && (m_trayIconReachable ? m_trayIconReachable() : trayIconReachable()))
        hideToTray();
}

// Hidden, the window counts as minimized; it is not told so again, since a window system that reports the
// state back late would minimize the window again after the dealer has restored it.
void MainWindow::hideToTray()
{
    hide();
}

void MainWindow::restoreFromTray()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
}

void MainWindow::askAndExit()
{
    if (!askYesNo(this, QStringLiteral("您确定要退出系统吗？"), QStringLiteral("提示"), MessageIcon::Question))
        return;
    closeBrowsersThen([this] {
        m_program.freeBrowserRuntime();
        m_program.terminate();
    });
}

// The program ends only once every browser page of it (the home page's, the popup's) has gone: Qt WebEngine
// takes a page down in steps that need the message loop, and a page must go before the runtime does.
void MainWindow::closeBrowsersThen(std::function<void()> next)
{
    closeBrowsers(QApplication::topLevelWidgets(), this, std::move(next));
}

void MainWindow::choosePartsSource()
{
    runImportSourceChooser(m_session, this, m_autoPublisher.get(), m_erpConnection);
}

void MainWindow::stopAutoPublishFromMain()
{
    cancelAutoPublish(this, m_autoPublisher.get(), ui->mainAutoPublishPanel);
}

void MainWindow::showMyMessages() {}
