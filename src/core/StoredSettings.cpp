/*
 * Maps the three settings structs onto sections and keys of the configuration through the
 * readConfig and writeConfig helpers. Each load starts from a default-constructed struct and
 * passes each field as its own fallback, so a key absent from the file keeps the default from the
 * header. The key names are declared once here and shared by load and save. ErpConnectionSettings
 * takes its section from the caller, so one key list serves several database sources.
 */
#include "core/StoredSettings.h"

#include "core/ErpConnectParams.h"
#include "core/ProgramSettings.h"

namespace
{
// Key spellings must match the file exactly, capitals included; a renamed key would load its
// default instead of the stored value.
const QString LoginSection = QStringLiteral("UserConfig");
const QString UserNameKey = QStringLiteral("UserName");
const QString PasswordKey = QStringLiteral("PassWord");
const QString AutoLoginKey = QStringLiteral("AutoLogin");
const QString SavePasswordKey = QStringLiteral("SavePassWord");
const QString AutoRunKey = QStringLiteral("AutoRun");

const QString ServerKey = QStringLiteral("Server");
const QString DatabaseKey = QStringLiteral("Database");
const QString VerifyTypeKey = QStringLiteral("VerifyType");
const QString DbUserKey = QStringLiteral("User_Name");
const QString DbPasswordKey = QStringLiteral("Password");

const QString OnlineErpSection = QStringLiteral("Net_Wexel");
const QString AccountNoKey = QStringLiteral("WexelNo");
const QString AccountUserKey = QStringLiteral("WexelUser");
const QString AccountPasswordKey = QStringLiteral("WexelPassword");
} // namespace

LoginSettings LoginSettings::load()
{
    LoginSettings settings;
    settings.userName = readConfigString(LoginSection, UserNameKey, settings.userName);
    settings.password = readConfigString(LoginSection, PasswordKey, settings.password);
    settings.autoLogin = readConfigBool(LoginSection, AutoLoginKey, settings.autoLogin);
    settings.savePassword = readConfigBool(LoginSection, SavePasswordKey, settings.savePassword);
    settings.autoRun = readConfigBool(LoginSection, AutoRunKey, settings.autoRun);
    return settings;
}

void LoginSettings::save() const
{
    writeConfigString(LoginSection, UserNameKey, userName);
    writeConfigBool(LoginSection, AutoLoginKey, autoLogin);
    writeConfigBool(LoginSection, SavePasswordKey, savePassword);
    writeConfigBool(LoginSection, AutoRunKey, autoRun);
    // Applies the autostart choice to the desktop session right after storing it, before the
    // password is written.
    setAutoRun(autoRun);
    // Written as given, so an empty password overwrites any stored one.
    writeConfigString(LoginSection, PasswordKey, password);
}

ErpConnectionSettings ErpConnectionSettings::load(const QString &section)
{
    ErpConnectionSettings settings;
    settings.server = readConfigString(section, ServerKey, settings.server);
    settings.database = readConfigString(section, DatabaseKey, settings.database);
    // Any integer loads as stored; only save compares it with evtSqlServer.
    settings.verifyType = readConfigInteger(section, VerifyTypeKey, settings.verifyType);
    settings.userName = readConfigString(section, DbUserKey, settings.userName);
    settings.password = readConfigString(section, DbPasswordKey, settings.password);
    return settings;
}

void ErpConnectionSettings::save(const QString &section) const
{
    writeConfigString(section, ServerKey, server);
    writeConfigString(section, DatabaseKey, database);
    writeConfigInteger(section, VerifyTypeKey, verifyType);
    // Under any other type the stored user and password are left untouched, so switching back
    // reloads them.
    if (verifyType == evtSqlServer) {
        writeConfigString(section, DbUserKey, userName);
        writeConfigString(section, DbPasswordKey, password);
    }
}

OnlineErpAccountSettings OnlineErpAccountSettings::load()
{
    OnlineErpAccountSettings settings;
    settings.accountNo = readConfigString(OnlineErpSection, AccountNoKey, settings.accountNo);
    settings.userName = readConfigString(OnlineErpSection, AccountUserKey, settings.userName);
    settings.password = readConfigString(OnlineErpSection, AccountPasswordKey, settings.password);
    return settings;
}

void OnlineErpAccountSettings::save() const
{
    // All three keys are written every time, empty values included.
    writeConfigString(OnlineErpSection, AccountNoKey, accountNo);
    writeConfigString(OnlineErpSection, AccountUserKey, userName);
    writeConfigString(OnlineErpSection, AccountPasswordKey, password);
}
