#include "shell/uProgramBody.h"

#include "shell/GlobalCefApp.h"
#include "shell/uAppStart.h"
#include "shell/uLogin.h"
#include "shell/uPublicFunction.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>

#include <memory>

namespace {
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

namespace {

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

int RunMainProcess(int argc, char **argv)
{
    std::unique_ptr<QApplication> ownApp;
    if (!QApplication::instance()) {
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        ownApp = std::make_unique<QApplication>(argc, argv);
    }
    int exitCode = 0;
    if (RunLogin() && !ApplicationTerminated()) {
        QApplication::setApplicationName(QStringLiteral("青槐集云工具"));
        QApplication::setApplicationDisplayName(QStringLiteral("青槐集云工具"));
        if (CreateMainWindowAndDataModule()) {
            if (!ApplicationTerminated())
                exitCode = QApplication::exec();
            FreeMainWindowAndDataModule();
        }
    }
    return exitCode;
}

} // namespace

int RunVantrelTool(int argc, char **argv)
{
    ResetApplicationTerminated();
    InitPublicFunctionUnit();
    CreateGlobalCEFApp();
    int exitCode = 0;
    if (GlobalCEFApp && GlobalCEFApp->StartMainProcess())
        exitCode = RunMainProcess(argc, argv);
    FreeGlobalCEFApp();
    FinalizePublicFunctionUnit();
    return exitCode;
}
