// Where the platform is and where the program lives (both programs link this file, so they agree on both),
// Config.ini next to the executable, the computer and user names, and start with the desktop session.

#include "core/ProgramSettings.h"

#include "platform/system/AutoStart.h"
#include "platform/system/IniFile.h"
#include "platform/system/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <exception>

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

namespace
{

// Built anew on every call: a test or the dealer may point the program elsewhere or edit the file by hand,
// and the next read must see it.
QString configFileName()
{
    return programFolder() + QStringLiteral("Config.ini");
}

} // namespace

QString readConfigString(const QString &section, const QString &key, const QString &defaultValue)
{
    return IniFile(configFileName()).value(section, key, defaultValue);
}

int readConfigInteger(const QString &section, const QString &key, int defaultValue)
{
    bool ok = false;
    const int value = readConfigString(section, key, QString()).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool readConfigBool(const QString &section, const QString &key, bool defaultValue)
{
    return readConfigInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool writeConfigString(const QString &section, const QString &key, const QString &value)
{
    try {
        return IniFile(configFileName()).setValue(section, key, value);
    } catch (const std::exception &) {
        return false; // a failed write is never the caller's problem
    }
}

bool writeConfigInteger(const QString &section, const QString &key, int value)
{
    return writeConfigString(section, key, QString::number(value));
}

bool writeConfigBool(const QString &section, const QString &key, bool value)
{
    return writeConfigString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString getLocalComputerName()
{
    return QSysInfo::machineHostName();
}

QString getLocalUserName()
{
    return processUserName();
}

void setAutoRun(bool enable)
{
    // The caller keeps its own record of the choice and goes on either way, so a failure stays silent.
    try {
        const QString name = QStringLiteral("VantrelTool");
        if (enable)
            writeAutoStartEntry(name, QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
        else
            removeAutoStartEntry(name);
    } catch (const std::exception &) {
    }
}
