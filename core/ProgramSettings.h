#pragma once

#include <QString>

// Where the platform is, where the program lives, and its settings file; both programs use these.

// ---- Outside addresses (compiled-in defaults, overridable by the environment) ----
QString PlatformBaseUrl(); // scheme and host of the platform, no trailing "/"; VANTREL_PLATFORM_URL
QString ProgramFolder();   // folder of the running executable, with a trailing "/"
// Makes ProgramFolder() answer another folder (tests keep their own Config.ini there); empty restores it.
void OverrideProgramFolder(const QString &folder);

// ---- Config.ini next to the executable ----
QString ReadConfigString(const QString &section, const QString &key, const QString &defaultValue);
int ReadConfigInteger(const QString &section, const QString &key, int defaultValue);
bool ReadConfigBool(const QString &section, const QString &key, bool defaultValue);
bool WriteConfigString(const QString &section, const QString &key, const QString &value);
bool WriteConfigInteger(const QString &section, const QString &key, int value);
bool WriteConfigBool(const QString &section, const QString &key, bool value);

QString GetLocalComputerName();
QString GetLocalUserName();
void SetAutoRun(bool enable);
