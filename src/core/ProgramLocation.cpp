// Where the platform is and where the program lives: both programs link this file, so they agree on both.

#include "core/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>

QString platformBaseUrl()
{
    QString url = qEnvironmentVariable("VANTREL_PLATFORM_URL", QStringLiteral("https://www.vantrel.com"));
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

namespace
{
// One of the program's few test hooks reachable by name: the program folder is the program's own place
// (Config.ini, Data.db, the updater's files), read everywhere; a test points it at a folder of its own.
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    const QString folder =
        programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderOverride();
    return QDir(folder).absolutePath() + u'/';
}

void overrideProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}
