// Config.ini next to the executable, the computer and user names, and start with the desktop session.

#include "core/ProgramSettings.h"

#include "platform/system/AutoStart.h"
#include "platform/system/IniFile.h"
#include "platform/system/SystemInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace
{

// Built anew on every call: a test or the dealer may point the program elsewhere or edit the file by hand,
// and the next read must see it.
QString ConfigFileName()
{
    return ProgramFolder() + QStringLiteral("Config.ini");
}

} // namespace

QString ReadConfigString(const QString &section, const QString &key, const QString &defaultValue)
{
    return IniFile(ConfigFileName()).value(section, key, defaultValue);
}

int ReadConfigInteger(const QString &section, const QString &key, int defaultValue)
{
    bool ok = false;
    const int value = ReadConfigString(section, key, QString()).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool ReadConfigBool(const QString &section, const QString &key, bool defaultValue)
{
    return ReadConfigInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool WriteConfigString(const QString &section, const QString &key, const QString &value)
{
    try {
        return IniFile(ConfigFileName()).setValue(section, key, value);
    } catch (const std::exception &) {
        return false; // a failed write is never the caller's problem
    }
}

bool WriteConfigInteger(const QString &section, const QString &key, int value)
{
    return WriteConfigString(section, key, QString::number(value));
}

bool WriteConfigBool(const QString &section, const QString &key, bool value)
{
    return WriteConfigString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString GetLocalComputerName()
{
    return GetComputerNameW();
}

QString GetLocalUserName()
{
    return GetUserNameW();
}

void SetAutoRun(bool enable)
{
    // The caller keeps its own record of the choice and goes on either way, so a failure stays silent.
    try {
        const QString name = QStringLiteral("VantrelTool");
        if (enable)
            WriteAutoStartEntry(name, QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
        else
            RemoveAutoStartEntry(name);
    } catch (const std::exception &) {
    }
}
