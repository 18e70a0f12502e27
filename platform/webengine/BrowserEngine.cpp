#include "platform/webengine/BrowserEngine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace
{

// Adds a Chromium switch to the ones Qt WebEngine passes on, unless it is there already.
void AddBrowserFlag(const QByteArray &flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    flags = flags.isEmpty() ? flag : flags + ' ' + flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// Points the runtime variable at value when marker exists and whoever started the program did not set the
// variable already; without it Qt WebEngine uses its installed copy.
void UseWhenPresent(const char *variable, const QString &value, const QString &marker)
{
    if (qEnvironmentVariableIsSet(variable) || !QFileInfo::exists(marker))
        return;
    qputenv(variable, QDir::cleanPath(value).toLocal8Bit());
}

} // namespace

BrowserEngine::BrowserEngine()
{
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    AddBrowserFlag("--disable-background-networking");
}

BrowserEngine::~BrowserEngine() = default;

void BrowserEngine::ApplyFolders() const
{
    if (!FrameworkDirPath.isEmpty()) {
        const QString helper = QDir(FrameworkDirPath).absoluteFilePath(QStringLiteral("QtWebEngineProcess"));
        UseWhenPresent("QTWEBENGINEPROCESS_PATH", helper, helper);
    }
    if (!ResourcesDirPath.isEmpty())
        UseWhenPresent("QTWEBENGINE_RESOURCES_PATH", QDir(ResourcesDirPath).absolutePath(),
                       QDir(ResourcesDirPath).absoluteFilePath(QStringLiteral("qtwebengine_resources.pak")));
    if (!LocalesDirPath.isEmpty())
        UseWhenPresent("QTWEBENGINE_LOCALES_PATH", QDir(LocalesDirPath).absolutePath(),
                       QDir(LocalesDirPath).absoluteFilePath(QStringLiteral("en-US.pak")));
}

bool BrowserEngine::StartMainProcess()
{
    if (m_initialized)
        return true;
    if (!RuntimeReady())
        return false;
    ApplyFolders();
    m_initialized = true;
    if (OnWebKitInitialized)
        OnWebKitInitialized();
    return true;
}

bool BrowserEngine::RuntimeReady()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}
