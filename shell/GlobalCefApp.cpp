/*
 * Creates the program's single TCefApplication, points its framework, locales and resources paths
 * at the executable's folder, and registers the page-script extension once WebKit is initialised;
 * FreeGlobalCEFApp undoes it.
 */
#include "shell/GlobalCefApp.h"

#include "platform/cef/JsExtension.h"
#include "shell/uPublicFunction.h"

#include <QCoreApplication>
#include <QFileInfo>

TCefApplication *GlobalCEFApp = nullptr;

namespace
{

// The runtime is configured before the application object exists, when ProgramFolder() cannot ask it yet.
QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return ProgramFolder();
    // Resolves the /proc/self/exe link to the running binary and adds a trailing slash, so a name
    // such as locales can be appended directly.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() + u'/';
}

void GlobalCEFApp_OnWebKitInitialized()
{
    RegisterJsExtension();
}

} // namespace

void CreateGlobalCEFApp()
{
    GlobalCEFApp = new TCefApplication;
    GlobalCEFApp->OnWebKitInitialized = GlobalCEFApp_OnWebKitInitialized;
    const QString folder = ExecutableFolder();
    GlobalCEFApp->FrameworkDirPath = folder;
    GlobalCEFApp->LocalesDirPath = folder + QStringLiteral("locales");
    GlobalCEFApp->ResourcesDirPath = folder;
}

void FreeGlobalCEFApp()
{
    TCefApplication *app = GlobalCEFApp;
    if (!app)
        return;
    GlobalCEFApp = nullptr;
    delete app;
}
