// Config.ini through the settings routines: defaults, conversions, files written by Windows, the lines a
// write must keep, and writes that must fail without touching the file.

#include "core/FieldMappingTypes.h"
#include "core/ProgramSettings.h"
#include "core/PublishingSettings.h"
#include "core/StoredSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace
{

// Produces the bytes of text in GBK, the way Chinese Windows tools often write Config.ini, with no
// byte order mark.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder(text);
}

// Prepends the FF FE byte order mark to the UTF-16 little-endian bytes, giving the layout of a
// Unicode INI file saved on Windows.
QByteArray utf16Le(const QString &text)
{
    return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
}

// A file that cannot be opened, missing ones included, reads as an empty array, so comparing it
// with an empty expectation passes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper, not from the calling test. A failure is still
// recorded, but the caller continues.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the login, an ERP source's connection or the online ERP account holds, as one line of text per field
// (booleans as 0 and 1), so one table checks all three.
QStringList loaded(const QString &what)
{
    // Booleans become "1" or "0", so each row's expected list is plain strings.
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    if (what == u"login") {
        const LoginSettings s = LoginSettings::load();
        return {s.userName, s.password, flag(s.autoLogin), flag(s.savePassword), flag(s.autoRun)};
    }
    if (what == u"online") {
        const OnlineErpAccountSettings s = OnlineErpAccountSettings::load();
        return {s.accountNo, s.userName, s.password};
    }
    // Any name other than "login" or "online" is treated as the section of an ERP source.
    const ErpConnectionSettings s = ErpConnectionSettings::load(what);
    return {s.server, s.database, QString::number(s.verifyType), s.userName, s.password};
}

// Saves the fields given in the order loaded() lists them.
void save(const QString &what, const QStringList &f)
{
    // f is indexed without checks: login and ERP rows need five entries and online rows three. A
    // boolean is true only for exactly "1", and VerifyType goes through toInt().
    if (what == u"login")
        LoginSettings{f[0], f[1], f[2] == u"1", f[3] == u"1", f[4] == u"1"}.save();
    else if (what == u"online")
        OnlineErpAccountSettings{f[0], f[1], f[2]}.save();
    else
        ErpConnectionSettings{f[0], f[1], f[2].toInt(), f[3], f[4]}.save(what);
}

// Read access for everyone and write access for no one. The folder variant adds execute bits, so
// the folder can still be entered and listed but not written.
constexpr auto ReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr auto ReadOnlyFolder = ReadOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Because init() points the program folder at m_dir, this is the file every settings routine
    // reads and writes.
    QString configPath() const { return m_dir->filePath(QStringLiteral("Config.ini")); }

  private slots:
    // A fresh, empty program folder per test, so no row sees another row's Config.ini.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        overrideProgramFolder(m_dir->path());
    }

    void cleanup()
    {
        // Give the owner write access back, because some rows make the folder read-only. Without
        // it, the folder and its files could not be removed when m_dir is reset below.
        QFile::setPermissions(m_dir->path(), ReadOnlyFolder | QFileDevice::WriteOwner);
        overrideProgramFolder(QString());
        m_dir.reset();
    }

    void readsFile_data()
    {
        // A null array means "create no file", unlike a non-null empty array, which would produce
        // an empty Config.ini.
        QTest::addColumn<QByteArray>("contents"); // null: no Config.ini at all
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("expected");

        const QByteArray none;
        QTest::newRow("no file, text") << none << "UserName"
                                       << "string"
                                       << ""
                                       << "";
        QTest::newRow("no file, integer") << none << "IntervalPeriodIndex"
                                          << "integer"
                                          << "2"
                                          << "2";
        QTest::newRow("no file, boolean") << none << "AutoLogin"
                                          << "bool"
                                          << "0"
                                          << "0";
        // One section of deliberately awkward values: booleans 1, 0, 2 and "yes", a negative
        // number, a number with trailing junk, an empty value and a quoted value.
        const QByteArray user("[UserConfig]\nUserName=dealer\nAutoLogin=1\nSavePassWord=0\nAutoRun=2\n"
                              "Yes=yes\nIntervalPeriodIndex=-3\nBad=12x\nEmpty=\nQuoted=\"a b\"\n");
        QTest::newRow("boolean 1") << user << "AutoLogin"
                                   << "bool"
                                   << "0"
                                   << "1";
        // A stored 0 wins over a default of true, so the default applies only when the key is
        // absent or unreadable.
        QTest::newRow("boolean 0 beats a true default") << user << "SavePassWord"
                                                        << "bool"
                                                        << "1"
                                                        << "0";
        // Any non-zero integer reads as true; here 2 → true.
        QTest::newRow("boolean 2 is true") << user << "AutoRun"
                                           << "bool"
                                           << "0"
                                           << "1";
        // A value that is not a number is ignored for booleans, so the result follows the default.
        // The next row flips the default to prove it.
        QTest::newRow("boolean yes is the default (false)") << user << "Yes"
                                                            << "bool"
                                                            << "0"
                                                            << "0";
        QTest::newRow("boolean yes is the default (true)") << user << "Yes"
                                                           << "bool"
                                                           << "1"
                                                           << "1";
        QTest::newRow("negative integer") << user << "IntervalPeriodIndex"
                                          << "integer"
                                          << "2"
                                          << "-3";
        // "12x" is not a whole number, so the default 2 is returned rather than the leading 12.
        QTest::newRow("integer with junk is the default") << user << "Bad"
                                                          << "integer"
                                                          << "2"
                                                          << "2";
        // A key that is present with an empty value yields an empty string, not the default "d".
        QTest::newRow("present empty value is not the default") << user << "Empty"
                                                                << "string"
                                                                << "d"
                                                                << "";
        // Surrounding double quotes are removed, and the blank inside is kept.
        QTest::newRow("quotes around a value go") << user << "Quoted"
                                                  << "string"
                                                  << ""
                                                  << "a b";
        QTest::newRow("missing key") << user << "PassWord"
                                     << "string"
                                     << "d"
                                     << "d";
        // Section and key names match regardless of letter case.
        QTest::newRow("other letter case") << QByteArray("[userconfig]\nUSERNAME=dealer\n") << "UserName"
                                           << "string"
                                           << ""
                                           << "dealer";
        // Blanks around the brackets, the names and the value are trimmed, and CRLF line ends are
        // accepted.
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ UserConfig ]  \r\n  UserName =  dealer  \r\n") << "UserName"
            << "string"
            << ""
            << "dealer";
        // A key is looked up only inside the named section. UserName under [Other] does not count,
        // so the default is returned.
        QTest::newRow("key of another section")
            << QByteArray("[Other]\nUserName=x\n[UserConfig]\nPassWord=y\n") << "UserName"
            << "string"
            << "d"
            << "d";
        // With two sections of the same name, the first one's value is used.
        QTest::newRow("first of two sections of that name")
            << QByteArray("[UserConfig]\nUserName=a\n[UserConfig]\nUserName=b\n") << "UserName"
            << "string"
            << ""
            << "a";
        const QString chinese = QStringLiteral("[UserConfig]\r\nUserName=张三\r\n");
        // The same text is expected from GBK, UTF-16 LE with a BOM, and UTF-8 with or without a
        // BOM. The reader must tell these apart from the bytes alone.
        QTest::newRow("GBK file") << gbk(chinese) << "UserName"
                                  << "string"
                                  << ""
                                  << "张三";
        QTest::newRow("UTF-16 LE file with BOM") << utf16Le(chinese) << "UserName"
                                                 << "string"
                                                 << ""
                                                 << "张三";
        QTest::newRow("UTF-8 file") << chinese.toUtf8() << "UserName"
                                    << "string"
                                    << ""
                                    << "张三";
        QTest::newRow("UTF-8 file with BOM") << QByteArray("\xEF\xBB\xBF") + chinese.toUtf8() << "UserName"
                                             << "string"
                                             << ""
                                             << "张三";
    }

    // Dispatches on the row's type. Integer and boolean defaults and expectations are stored as
    // strings, and booleans are compared through "1".
    void readsFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, key);
        QFETCH(QString, type);
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        // Only rows with non-null contents create Config.ini.
        if (!contents.isNull())
            writeAll(configPath(), contents);
        const QString section = QStringLiteral("UserConfig");
        if (type == u"string")
            QCOMPARE(readConfigString(section, key, defaultValue), expected);
        else if (type == u"integer")
            QCOMPARE(readConfigInteger(section, key, defaultValue.toInt()), expected.toInt());
        else
            QCOMPARE(readConfigBool(section, key, defaultValue == u"1"), expected == u"1");
        QCOMPARE(QFile::exists(configPath()), !contents.isNull()); // reading never creates the file
    }

    void writesFile_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no Config.ini yet
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // With no file, the write creates one in UTF-8 with LF line ends, holding the section
        // header and the key.
        QTest::newRow("creates the file") << QByteArray() << "UserConfig"
                                          << "UserName"
                                          << "张三" << QStringLiteral("[UserConfig]\nUserName=张三\n").toUtf8();
        const QByteArray file("; kept\n[UserConfig]\nUserName=old\nPassWord=p\n\n[Net_Wexel]\nWexelNo=1\n");
        // Only the value of the existing line changes. The comment, the blank line and the other
        // section stay byte for byte.
        QTest::newRow("replaces in place, other lines kept")
            << file << "UserConfig"
            << "UserName"
            << "new" << QByteArray("; kept\n[UserConfig]\nUserName=new\nPassWord=p\n\n[Net_Wexel]\nWexelNo=1\n");
        // A new key goes straight after the last key of its section, which places it before the
        // blank line that separates [Net_Wexel].
        QTest::newRow("new key at the end of its section")
            << file << "UserConfig"
            << "AutoLogin"
            << "1"
            << QByteArray("; kept\n[UserConfig]\nUserName=old\nPassWord=p\nAutoLogin=1\n\n[Net_Wexel]\nWexelNo=1\n");
        // A new section is added at the end of the file after one blank line. The file already
        // ends with "\n", so the extra "\n" makes the blank line.
        QTest::newRow("new section at the end of the file") << file << "MSSQL_Pool_Local_SiHui"
                                                            << "Server"
                                                            << "." << file + "\n[MSSQL_Pool_Local_SiHui]\nServer=.\n";
        // Names match case-insensitively. The section line stays as written, while the key line is
        // rewritten with the key's existing spelling and no blanks.
        QTest::newRow("names in other letter case")
            << QByteArray("[userconfig]\r\n  username = old\r\n") << "UserConfig"
            << "UserName"
            << "new" << QByteArray("[userconfig]\r\nusername=new\r\n");
        // The appended line takes the file's CRLF ending.
        QTest::newRow("CRLF lines stay CRLF") << QByteArray("[A]\r\nx=1\r\n") << "A"
                                              << "y"
                                              << "2" << QByteArray("[A]\r\nx=1\r\ny=2\r\n");
        // A last line without a break gets an LF before the new line, and the new line ends in LF
        // as well.
        QTest::newRow("last line without a line break") << QByteArray("[A]\nx=1") << "A"
                                                        << "y"
                                                        << "2" << QByteArray("[A]\nx=1\ny=2\n");
        // A UTF-16 file is written back as UTF-16 LE with its BOM and CRLF ends.
        QTest::newRow("UTF-16 stays UTF-16")
            << utf16Le(QStringLiteral("[UserConfig]\r\nUserName=张三\r\n")) << "UserConfig"
            << "PassWord"
            << "密码" << utf16Le(QStringLiteral("[UserConfig]\r\nUserName=张三\r\nPassWord=密码\r\n"));
        QTest::newRow("GBK stays GBK") << gbk(QStringLiteral("[UserConfig]\r\nUserName=张三\r\n")) << "UserConfig"
                                       << "UserName"
                                       << "李四" << gbk(QStringLiteral("[UserConfig]\r\nUserName=李四\r\n"));
        // When the new value cannot be represented in GBK, the whole file is rewritten as UTF-8
        // without a BOM, keeping its CRLF ends.
        QTest::newRow("GBK file given a character GBK lacks turns UTF-8")
            << gbk(QStringLiteral("[UserConfig]\r\nUserName=张三\r\n")) << "UserConfig"
            << "UserName"
            << "李😀" << QStringLiteral("[UserConfig]\r\nUserName=李😀\r\n").toUtf8();
    }

    void writesFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeAll(configPath(), before);
        QVERIFY(writeConfigString(section, key, value));
        QCOMPARE(readAll(configPath()), after);
        // Reading back must return the written value, not the "default" fallback.
        QCOMPARE(readConfigString(section, key, QStringLiteral("default")), value);
    }

    // Starting with no file: integers are written in decimal, booleans as 1 and 0, and the keys
    // are appended in call order into a newly created section.
    void typedValuesRoundTrip()
    {
        QVERIFY(writeConfigInteger(QStringLiteral("UserConfig"), QStringLiteral("IntervalPeriodIndex"), 12));
        QVERIFY(writeConfigBool(QStringLiteral("UserConfig"), QStringLiteral("AutoLogin"), true));
        QVERIFY(writeConfigBool(QStringLiteral("UserConfig"), QStringLiteral("AutoRun"), false));
        QCOMPARE(readAll(configPath()), QByteArray("[UserConfig]\nIntervalPeriodIndex=12\nAutoLogin=1\nAutoRun=0\n"));
        QCOMPARE(readConfigInteger(QStringLiteral("UserConfig"), QStringLiteral("IntervalPeriodIndex"), 2), 12);
        QCOMPARE(readConfigBool(QStringLiteral("UserConfig"), QStringLiteral("AutoLogin"), false), true);
        QCOMPARE(readConfigBool(QStringLiteral("UserConfig"), QStringLiteral("AutoRun"), true), false);
    }

    // Of the publishing settings only the period is kept, under the key the program always used; writing the
    // whole struct changes that one line and leaves the dealer's other keys and line ends as they were.
    void publishingSettingsRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no Config.ini at all
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("written");
        QTest::addColumn<QByteArray>("after");
        // The read column is the period index load() returns from the "before" file, and written
        // is the index saved back.
        QTest::newRow("no file: 30 minutes")
            << QByteArray() << 2 << 10 << QByteArray("[UserConfig]\nIntervalPeriodIndex=10\n");
        QTest::newRow("among other keys, CRLF")
            << QByteArray("[UserConfig]\r\nUserName=a\r\nIntervalPeriodIndex=7\r\nAutoRun=1\r\n") << 7 << 3
            << QByteArray("[UserConfig]\r\nUserName=a\r\nIntervalPeriodIndex=3\r\nAutoRun=1\r\n");
        // load() keeps 13 as stored and does not clamp it to any range.
        QTest::newRow("edited by hand out of range") << QByteArray("[UserConfig]\nIntervalPeriodIndex=13\n") << 13 << 1
                                                     << QByteArray("[UserConfig]\nIntervalPeriodIndex=1\n");
        // A non-numeric period falls back to the default index 2.
        QTest::newRow("not a number") << QByteArray("[UserConfig]\nIntervalPeriodIndex=x\n") << 2 << 12
                                      << QByteArray("[UserConfig]\nIntervalPeriodIndex=12\n");
    }

    void publishingSettingsRoundTrip()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, read);
        QFETCH(int, written);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeAll(configPath(), before);
        PublishingSettings settings = PublishingSettings::load();
        QCOMPARE(settings.periodIndex, read);

        // Every other field is changed before saving, to prove save() writes only the period line.
        settings.periodIndex = written;
        settings.periodMs = 60000;
        settings.companyCode = QStringLiteral("C01");
        settings.warehouseCode = QStringLiteral("S01");
        settings.hasPriceSource = true;
        settings.prices.platformPriceRate = 1.5;
        settings.prices.platformPriceField = QStringLiteral("SalePrice2");
        QVERIFY(settings.save());
        QCOMPARE(readAll(configPath()), after);

        const PublishingSettings back = PublishingSettings::load();
        QCOMPARE(back.periodIndex, written);
        // periodMs and the other fields are not stored, so a fresh load() returns them zeroed,
        // empty or false despite the values set above.
        QCOMPARE(back.periodMs, 0);
        QVERIFY(back.companyCode.isEmpty() && back.warehouseCode.isEmpty() && back.prices.platformPriceField.isEmpty());
        QVERIFY(!back.hasPriceSource);
    }

    // With the file read-only, save() reports failure, the bytes stay unchanged, and the old index
    // 4 is still what load() sees.
    void publishingSettingsWriteFailure()
    {
        const QByteArray before("[UserConfig]\nIntervalPeriodIndex=4\n");
        writeAll(configPath(), before);
        QVERIFY(QFile::setPermissions(configPath(), ReadOnly));
        PublishingSettings settings;
        settings.periodIndex = 9;
        QVERIFY(!settings.save());
        QCOMPARE(readAll(configPath()), before);
        QCOMPARE(PublishingSettings::load().periodIndex, 4);
    }

    // Every key of the login, the ERP connections and the online account, with the default each has when
    // the file, its section or the key is missing, or the value is no number.
    void storedSettingsLoad_data()
    {
        QTest::addColumn<QByteArray>("contents"); // null: no Config.ini at all
        QTest::addColumn<QString>("what");        // "login", "online" or an ERP source's section
        QTest::addColumn<QStringList>("expected");

        const QString wexel = QStringLiteral("MSSQL_Pool_Local_Wexel");
        const QString sihui = QStringLiteral("MSSQL_Pool_Local_SiHui");
        QTest::newRow("no file: login") << QByteArray() << "login" << QStringList{"", "", "0", "0", "0"};
        // Without a stored VerifyType an ERP source defaults to 1. The row name calls this the SQL
        // Server login.
        QTest::newRow("no file: ERP, SQL Server login") << QByteArray() << sihui << QStringList{"", "", "1", "", ""};
        QTest::newRow("no file: online account") << QByteArray() << "online" << QStringList{"", "", ""};
        QTest::newRow("login, every key")
            << QByteArray("[UserConfig]\nUserName=dealer\nPassWord=pw\nAutoLogin=1\nSavePassWord=1\nAutoRun=1\n")
            << "login" << QStringList{"dealer", "pw", "1", "1", "1"};
        // 2 counts as true, while "yes" is not a number and falls back to the default false.
        QTest::newRow("login, 2 is true, yes is the default")
            << QByteArray("[UserConfig]\nAutoLogin=2\nSavePassWord=yes\nAutoRun=0\n") << "login"
            << QStringList{"", "", "1", "0", "0"};
        QTest::newRow("login, GBK file") << gbk(QStringLiteral("[UserConfig]\r\nUserName=张三\r\nPassWord=密码\r\n"))
                                         << "login" << QStringList{"张三", "密码", "0", "0", "0"};
        QTest::newRow("login, UTF-16 file") << utf16Le(QStringLiteral("[UserConfig]\r\nUserName=李四\r\n")) << "login"
                                            << QStringList{"李四", "", "0", "0", "0"};
        // Two ERP sections, so the rows show that only the named section is read. ERP keys are
        // spelled User_Name and Password, unlike the login's PassWord.
        const QByteArray erp("[MSSQL_Pool_Local_Wexel]\nServer=10.0.0.5\nDatabase=parts\nVerifyType=0\n"
                             "User_Name=sa\nPassword=secret\n[MSSQL_Pool_Local_Bossed]\nServer=b\n");
        QTest::newRow("ERP, every key") << erp << wexel << QStringList{"10.0.0.5", "parts", "0", "sa", "secret"};
        QTest::newRow("ERP, each source its own section") << erp << sihui << QStringList{"", "", "1", "", ""};
        // A non-numeric VerifyType falls back to 1.
        QTest::newRow("ERP, VerifyType no number")
            << QByteArray("[MSSQL_Pool_Local_SiHui]\nVerifyType=x\n") << sihui << QStringList{"", "", "1", "", ""};
        QTest::newRow("online account, every key")
            << QByteArray("[Net_Wexel]\nWexelNo=A001\nWexelUser=admin\nWexelPassword=pw\n") << "online"
            << QStringList{"A001", "admin", "pw"};
    }

    // Loading must also not create Config.ini when there is none.
    void storedSettingsLoad()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, what);
        QFETCH(QStringList, expected);
        if (!contents.isNull())
            writeAll(configPath(), contents);
        QCOMPARE(loaded(what), expected);
        QCOMPARE(QFile::exists(configPath()), !contents.isNull()); // loading never creates the file
    }

    // The keys each save writes, in the order it writes them, and the lines it leaves alone.
    void storedSettingsSave_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no Config.ini yet
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("after");

        // A new login section is written in this order: UserName, AutoLogin, SavePassWord,
        // AutoRun, and PassWord last.
        QTest::newRow("login: password last")
            << QByteArray() << "login" << QStringList{"dealer", "pw", "1", "0", "0"}
            << QByteArray("[UserConfig]\nUserName=dealer\nAutoLogin=1\nSavePassWord=0\nAutoRun=0\nPassWord=pw\n");
        // UserName and PassWord are rewritten where they already stand, and the missing keys are
        // appended in save order. IntervalPeriodIndex, the GBK encoding and CRLF are kept, and an
        // empty password still writes "PassWord=".
        QTest::newRow("login: keeps the period and a GBK file GBK")
            << gbk(QStringLiteral("[UserConfig]\r\nIntervalPeriodIndex=5\r\nUserName=张三\r\nPassWord=old\r\n"))
            << "login" << QStringList{"李四", "", "0", "0", "0"}
            << gbk(QStringLiteral("[UserConfig]\r\nIntervalPeriodIndex=5\r\nUserName=李四\r\nPassWord=\r\n"
                                  "AutoLogin=0\r\nSavePassWord=0\r\nAutoRun=0\r\n"));
        // In a new ERP section the five keys appear in order: Server, Database, VerifyType,
        // User_Name, Password.
        QTest::newRow("ERP, SQL Server login: five keys")
            << QByteArray() << "MSSQL_Pool_Local_Bossed" << QStringList{"srv", "db", "1", "sa", "pw"}
            << QByteArray("[MSSQL_Pool_Local_Bossed]\nServer=srv\nDatabase=db\nVerifyType=1\nUser_Name=sa\n"
                          "Password=pw\n");
        // The existing User_Name and Password lines are rewritten in place, and the other three
        // keys are appended after them in save order.
        QTest::newRow("ERP, SQL Server login: an empty password replaces the stored one")
            << QByteArray("[MSSQL_Pool_Local_SiHui]\nUser_Name=sa\nPassword=old\n") << "MSSQL_Pool_Local_SiHui"
            << QStringList{"srv", "db", "1", "dealer", ""}
            << QByteArray("[MSSQL_Pool_Local_SiHui]\nUser_Name=dealer\nPassword=\nServer=srv\nDatabase=db\n"
                          "VerifyType=1\n");
        // With VerifyType 0, User_Name and Password are not written, so the stored ones survive.
        // The new keys are inserted at the end of this section, before [Net_Wexel].
        QTest::newRow("ERP, Windows login: stored user and password kept")
            << QByteArray("[MSSQL_Pool_Local_Wexel]\nUser_Name=sa\nPassword=pw\n[Net_Wexel]\nWexelNo=1\n")
            << "MSSQL_Pool_Local_Wexel" << QStringList{"srv", "db", "0", "PC\\dealer", ""}
            << QByteArray("[MSSQL_Pool_Local_Wexel]\nUser_Name=sa\nPassword=pw\nServer=srv\nDatabase=db\n"
                          "VerifyType=0\n[Net_Wexel]\nWexelNo=1\n");
        // The online account lives in [Net_Wexel] as WexelNo, WexelUser and WexelPassword, written
        // as UTF-8 in a new file.
        QTest::newRow("online account")
            << QByteArray() << "online" << QStringList{"A001", "李四", "pw"}
            << QStringLiteral("[Net_Wexel]\nWexelNo=A001\nWexelUser=李四\nWexelPassword=pw\n").toUtf8();
    }

    void storedSettingsSave()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, what);
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeAll(configPath(), before);
        save(what, fields);
        QCOMPARE(readAll(configPath()), after);
    }

    // A source's field mapping: all 19 keys in its own section, in the order of the targets, the empty ones too;
    // a missing key loads empty, the part number's as the default given.
    void fieldConfigRoundTrip()
    {
        const QByteArray before("[UserConfig]\nUserName=a\n[MSSQL_Pool_Local_Bossed]\nServer=s\n");
        writeAll(configPath(), before);
        // BossedWd reads from the [MSSQL_Pool_Local_Bossed] section, which has no mapping keys
        // yet, so the part number takes the default passed in.
        QCOMPARE(readFieldConfig(ErpKind::BossedWd, QString(), QStringLiteral("peij_no")).fieldConfigValuePartNo,
                 u"peij_no");

        FieldConfig config;
        config.kind = ErpKind::BossedWd;
        config.fieldConfigValuePartNo = QStringLiteral("peij_no");
        config.fieldConfigValueArea = QStringLiteral("peij_cd");
        config.fieldConfigValueSalePrice5 = QStringLiteral("jg5");
        // All 19 keys are appended to the source's existing section after Server=s in target
        // order, empty values included, and the rest of the file is left alone.
        QVERIFY(writeFieldConfig(config));
        QCOMPARE(readAll(configPath()),
                 before + QStringLiteral("FieldConfigPartNo=peij_no\nFieldConfigPartName=\nFieldConfigOENo=\n"
                                         "FieldConfigPartNum=\nFieldConfigPartUniversalNum=\nFieldConfigBrand=\n"
                                         "FieldConfigPartModel=\nFieldConfigPartUniversalMode=\n"
                                         "FieldConfigArea=peij_cd\nFieldConfigPartSpec=\nFieldConfigStandard=\n"
                                         "FieldConfigMake=\nFieldConfigUnit=\nFieldConfigStockAmount=\n"
                                         "FieldConfigSalePrice1=\nFieldConfigSalePrice2=\nFieldConfigSalePrice3=\n"
                                         "FieldConfigSalePrice4=\nFieldConfigSalePrice5=jg5\n")
                              .toUtf8());
        // Read back with a different default, since every key is now present and the default must
        // not be used.
        QCOMPARE(readFieldConfig(ErpKind::BossedWd, QString(), QStringLiteral("PartNo")), config);
        // SiHui's section holds no mapping, so its part number falls back to the given default.
        QCOMPARE(readFieldConfig(ErpKind::SiHui, QString(), QStringLiteral("PartCode")).fieldConfigValuePartNo,
                 u"PartCode");
    }

    // Saving the login also sets or clears the start with the desktop session, between the boxes and the
    // password.
    void loginSaveSetsAutoStart()
    {
        // The expected autostart desktop entry under the user's configuration folder. The fifth
        // login field (autoRun) being "1" creates it, and "0" removes it.
        const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                              QStringLiteral("/autostart/VantrelTool.desktop");
        save(QStringLiteral("login"), {"dealer", "", "0", "0", "1"});
        QVERIFY(QFile::exists(entry));
        save(QStringLiteral("login"), {"dealer", "", "0", "0", "0"});
        QVERIFY(!QFile::exists(entry));
    }

    // Nothing is kept between calls: what one save wrote, the next load sees, and so a file edited by hand.
    void storedSettingsNotCached_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<QStringList>("loadedAfterEdit");
        // After the hand edit, keys missing from the file load as their defaults rather than the
        // values saved earlier.
        QTest::newRow("login") << "login" << QStringList{"a", "p", "0", "1", "0"}
                               << QByteArray("[UserConfig]\nUserName=b\nSavePassWord=0\n")
                               << QStringList{"b", "", "0", "0", "0"};
        QTest::newRow("ERP") << "MSSQL_Pool_Local_SiHui" << QStringList{"s", "d", "1", "u", "p"}
                             << QByteArray("[MSSQL_Pool_Local_SiHui]\nServer=t\nVerifyType=0\n")
                             << QStringList{"t", "", "0", "", ""};
        QTest::newRow("online account") << "online" << QStringList{"A1", "u", "p"}
                                        << QByteArray("[Net_Wexel]\nWexelNo=A2\n") << QStringList{"A2", "", ""};
    }

    void storedSettingsNotCached()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, saved);
        QFETCH(QByteArray, edited);
        QFETCH(QStringList, loadedAfterEdit);
        // The save and the following load must agree, and a load after the file changes must see
        // the new file.
        save(what, saved);
        QCOMPARE(loaded(what), saved);
        writeAll(configPath(), edited);
        QCOMPARE(loaded(what), loadedAfterEdit);
    }

    // A file that cannot be written stays as it was, and the save says nothing: the sign-in or connect it
    // follows stands.
    void storedSettingsWriteFailureSilent_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("login") << "login" << QStringList{"new", "pw", "1", "1", "0"};
        QTest::newRow("ERP") << "MSSQL_Pool_Local_Wexel" << QStringList{"s", "d", "1", "u", "p"};
        QTest::newRow("online account") << "online" << QStringList{"A1", "u", "p"};
    }

    void storedSettingsWriteFailureSilent()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, fields);
        // The file holds a different section from the one saved, so any write would change its
        // bytes.
        const QByteArray before("[UserConfig]\r\nUserName=old\r\n");
        writeAll(configPath(), before);
        QVERIFY(QFile::setPermissions(configPath(), ReadOnly));
        // The save returns nothing to check. Only the unchanged bytes show that it failed quietly.
        save(what, fields);
        QCOMPARE(readAll(configPath()), before);
    }

    void handEditSeenAtOnce()
    {
        // The first read comes after a write, and the second after a raw rewrite of the file, so
        // any cached copy would return "a" again.
        QVERIFY(writeConfigString(QStringLiteral("UserConfig"), QStringLiteral("UserName"), QStringLiteral("a")));
        QCOMPARE(readConfigString(QStringLiteral("UserConfig"), QStringLiteral("UserName"), QString()), u"a");
        writeAll(configPath(), "[UserConfig]\nUserName=b\n");
        QCOMPARE(readConfigString(QStringLiteral("UserConfig"), QStringLiteral("UserName"), QString()), u"b");
    }

    // The file holds passwords: every save leaves it to its owner alone, also one that others could read.
    void savedForTheOwnerOnly_data()
    {
        // Plain octal modes set with chmod; -1 means the first write creates the file.
        QTest::addColumn<int>("modeBefore"); // -1: no file yet
        QTest::newRow("new file") << -1;
        QTest::newRow("readable by everyone (0644)") << 0644;
        QTest::newRow("writable by everyone (0666)") << 0666;
        QTest::newRow("already 0600") << 0600;
    }

    void savedForTheOwnerOnly()
    {
        QFETCH(int, modeBefore);
        if (modeBefore >= 0) {
            writeAll(configPath(), "[UserConfig]\nUserName=old\n");
            // chmod sets the exact mode bits the row names, including group and other bits.
            QCOMPARE(::chmod(QFile::encodeName(configPath()).constData(), mode_t(modeBefore)), 0);
        }
        // Two writes per row: the first creates or rewrites the file, and the second rewrites a
        // file that is already 0600. Each must leave the mode at exactly 0600.
        for (const char *value : {"secret", "secret2"}) {
            QVERIFY(writeConfigString(QStringLiteral("UserConfig"), QStringLiteral("PassWord"),
                                      QString::fromLatin1(value)));
            struct stat info = {};
            QCOMPARE(::stat(QFile::encodeName(configPath()).constData(), &info), 0);
            // Masking with 07777 drops the file-type bits of st_mode and keeps the permission,
            // setuid, setgid and sticky bits.
            QCOMPARE(int(info.st_mode & 07777), 0600);
        }
        QCOMPARE(readConfigString(QStringLiteral("UserConfig"), QStringLiteral("PassWord"), QString()), u"secret2");
    }

    void failedWriteLeavesFileAlone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("value");
        // "file" makes Config.ini read-only, "folder" makes its folder read-only, "empty folder"
        // does the same without creating a file first, and "" changes no permissions.
        QTest::newRow("read-only file") << "file"
                                        << "new";
        QTest::newRow("read-only folder") << "folder"
                                          << "new";
        QTest::newRow("read-only folder, no file yet") << "empty folder"
                                                       << "new";
        // A value holding a line break is refused, so it cannot start a new line or section in the
        // file.
        QTest::newRow("value with a line break") << ""
                                                 << "new\n[Evil]";
    }

    void failedWriteLeavesFileAlone()
    {
        QFETCH(QString, what);
        QFETCH(QString, value);
        const QByteArray before("[UserConfig]\r\nUserName=old\r\n");
        // The "empty folder" row must start without Config.ini.
        if (what != u"empty folder")
            writeAll(configPath(), before);
        if (what == u"file")
            QVERIFY(QFile::setPermissions(configPath(), ReadOnly));
        // Both folder rows contain "folder" and get the read-only folder.
        if (what.contains(u"folder"))
            QVERIFY(QFile::setPermissions(m_dir->path(), ReadOnlyFolder));

        QCOMPARE(writeConfigString(QStringLiteral("UserConfig"), QStringLiteral("UserName"), value), false);
        const bool noFile = what == u"empty folder";
        if (noFile)
            QVERIFY(!QFile::exists(configPath()));
        else
            QCOMPARE(readAll(configPath()), before);
        // No half-written copy is left behind either.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 noFile ? QStringList() : QStringList{QStringLiteral("Config.ini")});
        // A read after the refused write gives "old", or an empty string when no file exists.
        QCOMPARE(readConfigString(QStringLiteral("UserConfig"), QStringLiteral("UserName"), QString()),
                 noFile ? QString() : QStringLiteral("old"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
