#pragma once

#include <QString>

// What the program keeps of the dealer's choices in Config.ini, one struct for each thing kept, each with the
// one list of its keys. load() and save() open the file on every call, as the routines under them do: a
// value saved is seen by the next load, and a file edited by hand too. A missing file, section or key loads
// as the default given here.

// The login form's choices ("UserConfig").
struct LoginSettings {
    QString userName;
    QString password; // plain text; empty unless "记住密码" was ticked
    bool autoLogin = false;
    bool savePassword = false;
    bool autoRun = false;

    static LoginSettings load();
    // Writes UserName, AutoLogin, SavePassWord and AutoRun, sets or clears the start with the desktop session,
    // then writes PassWord, in that order. A failed write is silent: the sign-in it follows stands.
    void save() const;
};

// How one ERP database source was last connected: its section ("MSSQL_Pool_Local_Wexel", "…_Bossed",
// "…_SiHui"; see erpSettingsSection).
struct ErpConnectionSettings {
    QString server;
    QString database;
    int verifyType = 1; // 0 Windows, 1 SQL Server authentication (ErpVerifyType)
    QString userName;
    QString password; // plain text

    static ErpConnectionSettings load(const QString &section);
    // Writes Server, Database and VerifyType, and with SQL Server authentication (verifyType 1) User_Name and
    // Password; with Windows authentication the stored user and password stay for a switch back. Silent
    // when the file cannot be written.
    void save(const QString &section) const;
};

// The online ERP account last signed in to ("Net_Wexel").
struct OnlineErpAccountSettings {
    QString accountNo; // WexelNo
    QString userName;
    QString password; // plain text

    static OnlineErpAccountSettings load();
    // Writes WexelNo, WexelUser and WexelPassword. Silent when the file cannot be written.
    void save() const;
};
