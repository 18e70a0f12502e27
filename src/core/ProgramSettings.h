#pragma once

#include <QString>

// Where the platform is, where the program lives, and its settings file; both programs use these.

// ---- Outside addresses (compiled-in defaults, overridable by the environment) ----
QString platformBaseUrl(); // scheme and host of the platform, no trailing "/"; VANTREL_PLATFORM_URL
QString programFolder();   // folder of the running executable, with a trailing "/"
// Makes programFolder() answer another folder (tests keep their own Config.ini there); empty restores it.
void overrideProgramFolder(const QString &folder);

// ---- Config.ini next to the executable ----
QString readConfigString(const QString &section, const QString &key, const QString &defaultValue);
int readConfigInteger(const QString &section, const QString &key, int defaultValue);
bool readConfigBool(const QString &section, const QString &key, bool defaultValue);
bool writeConfigString(const QString &section, const QString &key, const QString &value);
bool writeConfigInteger(const QString &section, const QString &key, int value);
bool writeConfigBool(const QString &section, const QString &key, bool value);

QString getLocalComputerName();
QString getLocalUserName();
void setAutoRun(bool enable);
