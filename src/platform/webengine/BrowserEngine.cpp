#include "platform/webengine/BrowserEngine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace
{

// Adds a Chromium switch to the ones Qt WebEngine passes on, unless it is there already.
void addBrowserFlag(const QByteArray &flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    flags = flags.isEmpty() ? flag : flags + ' ' + flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// Points the runtime variable at value when marker exists and whoever started the program did not set the
// variable already; without it Qt WebEngine uses its installed copy.
void useWhenPresent(const char *variable, const QString &value, const QString &marker)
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
    addBrowserFlag("--disable-background-networking");
}

BrowserEngine::~BrowserEngine() = default;

void BrowserEngine::applyFolders() const
{
    if (!frameworkDirPath.isEmpty()) {
        const QString helper = QDir(frameworkDirPath).absoluteFilePath(QStringLiteral("QtWebEngineProcess"));
        useWhenPresent("QTWEBENGINEPROCESS_PATH", helper, helper);
    }
    if (!resourcesDirPath.isEmpty())
        useWhenPresent("QTWEBENGINE_RESOURCES_PATH", QDir(resourcesDirPath).absolutePath(),
                       QDir(resourcesDirPath).absoluteFilePath(QStringLiteral("qtwebengine_resources.pak")));
    if (!localesDirPath.isEmpty())
        useWhenPresent("QTWEBENGINE_LOCALES_PATH", QDir(localesDirPath).absolutePath(),
                       QDir(localesDirPath).absoluteFilePath(QStringLiteral("en-US.pak")));
}

bool BrowserEngine::start()
{
    if (m_started)
        return true;
    if (!runtimeReady())
        return false;
    applyFolders();
    m_started = true;
    if (registerPageScripts)
        registerPageScripts();
    return true;
}

bool BrowserEngine::runtimeReady()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}
