#include "shell/ProgramBody.h"

#include "browser/BrowserRuntimeSetup.h"
#include "core/ProgramSettings.h"
#include "core/Session.h"
#include "core/UpdateStaging.h"
#include "gui/NewOrderChannel.h"
#include "platform/webengine/BrowserView.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/Translations.h"
#include "publishing/ErpConnection.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSystemTrayIcon>

#include <memory>

ProgramBody::ProgramBody() = default;

ProgramBody::~ProgramBody() = default;

void ProgramBody::makeBrowserRuntime()
{
    m_browserRuntime = ::createBrowserRuntime();
}

void ProgramBody::freeBrowserRuntime()
{
    m_browserRuntime.reset();
}

void ProgramBody::terminate()
{
    m_terminated = true;
    // Leaves the message loop when it runs; before it runs, the body sees the flag and never enters it.
    // exit() rather than quit(): a GUI application's quit() first asks every window to close, and the main
    // window answers a close it did not ask for by hiding into the tray, which would cancel the end. Only
    // while the loop runs, though: exit() outside it would make every later modal loop return at once.
    if (m_loopRunning)
        QCoreApplication::exit(0);
}

namespace
{

// Shows the login modally with no owner; true when it ended with a login, which filled in the session.
// The form never outlives its modal run, whatever ended it.
bool runLogin(Session &session, ProgramBody &program)
{
    LoginWindow login(session, program);
    return login.exec() == QDialog::Accepted;
}

} // namespace

// The GUI process: the login, then the main window and the message loop when the login succeeded.
int ProgramBody::runMainProcess()
{
    // An update cut short by a kill is finished or undone before the program uses its folder (unless an
    // updater is at work in it).
    const StagingResult leftovers = recoverInterruptedUpdate(programFolder());
    if (!leftovers.outcome.goesOn())
        showMessage(nullptr, undoFailedText(leftovers), QStringLiteral("提示"), MessageIcon::Error);
    // The session outlives every window that was handed it: they all go before this function returns.
    Session session;
    // The new-order channel outlives the main window it is handed to; it connects once that is shown.
    NewOrderChannel noticeChannel;
    if (!runLogin(session, *this) || terminated())
        return 0;
    QApplication::setApplicationName(QStringLiteral("青槐集云工具"));
    // The main window first, then the data module; the data module goes first again when the loop is over.
    auto mainWindow = std::make_unique<MainWindow>(session, *this, nullptr, &noticeChannel);
    mainWindow->show();
    const auto erpConnection = std::make_unique<ErpConnection>();
    mainWindow->setErpConnection(erpConnection.get());
    // However the loop ended (or was never entered), every window and the tray icon leave the screen before
    // anything can wait; pages still open close before the data module and the main window go, and while
    // events can flow: a deleteLater once exec() has returned would never run. What is still at work then
    // (a statement a closed search form left running, the publishing thread) ends on its own and is waited
    // for when the application goes, with nothing left on screen.
    const auto closeBrowsers = qScopeGuard([&mainWindow] {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        for (QSystemTrayIcon *tray : mainWindow->findChildren<QSystemTrayIcon *>())
            tray->hide();
        closeBrowsersNow(QApplication::topLevelWidgets());
    });
    // The loop runs until the application terminates; an early end before it leaves no loop to run.
    if (terminated())
        return 0;
    m_loopRunning = true;
    const int exitCode = QApplication::exec();
    m_loopRunning = false;
    return exitCode;
}

int ProgramBody::run(int argc, char **argv)
{
    resetTerminated();
    // The runtime object prepares what the browser reads at its start, so it comes before the application.
    makeBrowserRuntime();
    int exitCode = 0;
    {
        std::unique_ptr<GuardedApplication> ownApp;
        if (!QApplication::instance())
            ownApp = std::make_unique<GuardedApplication>(argc, argv);
        installChineseTranslations();
        if (m_browserRuntime && m_browserRuntime->start())
            exitCode = runMainProcess();
        freeBrowserRuntime();
    }
    return exitCode;
}
