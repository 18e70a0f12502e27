#include "browser/BrowserRuntimeSetup.h"

#include "core/ProgramSettings.h"
#include "platform/webengine/JsExtensionBridge.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace
{

// The runtime is configured before the application object exists, when programFolder() cannot ask it yet.
QString executableFolder()
{
    if (QCoreApplication::instance())
        return programFolder();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() + u'/';
}

} // namespace

std::unique_ptr<BrowserEngine> createBrowserRuntime()
{
    auto runtime = std::make_unique<BrowserEngine>();
    runtime->registerPageScripts = [] { registerJsExtension(); };
    const QString folder = executableFolder();
    runtime->frameworkDirPath = folder;
    runtime->localesDirPath = folder + QStringLiteral("locales");
    runtime->resourcesDirPath = folder;
    return runtime;
}
