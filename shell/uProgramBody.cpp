#include "shell/uProgramBody.h"

#include "shell/GlobalCefApp.h"
#include "shell/uAppStart.h"
#include "shell/uLogin.h"
#include "shell/uPublicFunction.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>

#include <memory>

namespace
{
bool Terminated = false;
} // namespace

void TerminateApplication()
{
    Terminated = true;
    // Leaves the message loop when it runs; before it runs, the body sees the flag and never enters it.
    QCoreApplication::quit();
}

bool ApplicationTerminated()
{
    return Terminated;
}

void ResetApplicationTerminated()
{
    Terminated = false;
}

namespace
{

// Shows the login modally with no owner; true when it ended with a login.
bool RunLogin()
{
    FrmLogin = new TFrmLogin(nullptr);
    const bool loggedIn = FrmLogin->exec() == QDialog::Accepted;
    // The form never outlives its modal run, whatever ended it.
    std::unique_ptr<TFrmLogin> form(FrmLogin.data());
    FrmLogin = nullptr;
    return loggedIn;
}

// The GUI process: the login, then the main window and the message loop when the login succeeded.
int RunMainProcess()
{
    if (!RunLogin() || ApplicationTerminated())
        return 0;
    QApplication::setApplicationName(QStringLiteral("青槐集云工具"));
    if (!CreateMainWindowAndDataModule())
        return 0;
    // The loop runs until the application terminates; an early end before it leaves no loop to run.
    const int exitCode = ApplicationTerminated() ? 0 : QApplication::exec();
    FreeMainWindowAndDataModule();
    return exitCode;
}

} // namespace

int RunVantrelTool(int argc, char **argv)
{
    ResetApplicationTerminated();
    InitPublicFunctionUnit();
    // The runtime object prepares what the browser reads at its start, so it comes before the application.
    CreateGlobalCEFApp();
    int exitCode = 0;
    {
        std::unique_ptr<QApplication> ownApp;
        if (!QApplication::instance())
            ownApp = std::make_unique<QApplication>(argc, argv);
        if (GlobalCEFApp && GlobalCEFApp->StartMainProcess())
            exitCode = RunMainProcess();
        FreeGlobalCEFApp();
    }
    FinalizePublicFunctionUnit();
    return exitCode;
}
