/*
 * Builds the configuration for the browser runtime. It registers the page script extension to run
 * when WebKit initializes and points the framework, locales and resources paths at the
 * executable's folder.
 */
#include "browser/BrowserRuntimeSetup.h"

#include "gui/MainWindowPageList.h"
#include "platform/webengine/JsExtensionBridge.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace
{

// The runtime is configured before the application object exists, when ProgramFolder() cannot ask it yet.
QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return ProgramFolder();
    // Without an application object, the folder comes from the target of the Linux /proc/self/exe
    // link, with a trailing slash added to match ProgramFolder().
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() + u'/';
}

void RegisterPageScripts()
{
    RegisterJsExtension();
}

} // namespace

std::unique_ptr<BrowserEngine> CreateBrowserRuntime()
{
    auto runtime = std::make_unique<BrowserEngine>();
    runtime->OnWebKitInitialized = RegisterPageScripts;
    const QString folder = ExecutableFolder();
    runtime->FrameworkDirPath = folder;
    // The folder already ends in a slash, so this gives "<folder>/locales".
    runtime->LocalesDirPath = folder + QStringLiteral("locales");
    runtime->ResourcesDirPath = folder;
    return runtime;
}
