#include "LoginFixture.h"
#include "tools/platform-sim/SimDefaults.h"

#include "platform/system/Programs.h"
#include "shell/ProgramBody.h"
#include "shell/VersionCheck.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <optional>

namespace
{

const QString Caption = QStringLiteral("提示");
const QString CheckFailed = QStringLiteral("检测更新失败！");

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The start of a program for this machine: the ELF header of the running test.
QByteArray ThisMachineProgram()
{
    QFile self(QCoreApplication::applicationFilePath());
    return self.open(QIODevice::ReadOnly) ? self.read(64) : QByteArray();
}

QString Md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// The file list, naming the updater with the MD5 text given.
SimReply UpdaterListed(const QString &md5)
{
    return JsonReply(QStringLiteral(R"({"success":true,"msg":"","data":[{"filetype":"文件","filename":"%1",)"
                                    R"("md5":"%2","filesize":"1"}]})")
                         .arg(ExecutableName(QStringLiteral("VantrelToolUpdate")), md5)
                         .toUtf8());
}

const QString ListPath = QStringLiteral("baselist/getQelShareUpdateFiles");

// The login's checks, started with no window, and how they ended.
struct TChecksRun {
    bool WentOn = false;
    bool Ended = false;
    explicit TChecksRun(ProgramBody &program)
    {
        CheckVersionsAtLogin(
            nullptr, program, [this] { WentOn = true; }, [this] { Ended = true; });
    }
    bool Over()
    {
        return QTest::qWaitFor([this] { return Ended; }, 15000);
    }
};

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT
  private slots:
    void checkReplies_data();
    void checkReplies();
    void newerUpdaterReplacesTheFile_data();
    void newerUpdaterReplacesTheFile();
    void failedUpdaterDownloadEndsTheProgram_data();
    void failedUpdaterDownloadEndsTheProgram();
    void newerProgramOffersTheUpdater_data();
    void newerProgramOffersTheUpdater();
};

void TestVersionCheck::checkReplies_data()
{
    QTest::addColumn<QString>("updateType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("localVersion"); // "" no local file, "none" a file without a version
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("message"); // "" when nothing is shown

    const QString tool = QStringLiteral("toolVersion");
    const QString updater = QStringLiteral("updateToolVersion");
    const QString v1 = QStringLiteral("1.0.0.1");
    const QString noServerVersion = QStringLiteral("无法获取服务器版本状态，本次不能更新！");
    const QString noLocalVersion = QStringLiteral("无法获取本地程序版本号，本次不能更新！");

    QTest::newRow("request fails") << tool << 500 << QByteArray("oops") << v1 << false << CheckFailed + "\n\r";
    QTest::newRow("not JSON") << tool << 200 << QByteArray("<html>busy</html>") << v1 << false << CheckFailed;
    QTest::newRow("no success") << tool << 200 << QByteArray(R"({"msg":"x"})") << v1 << false << CheckFailed;
    QTest::newRow("success false with msg") << tool << 200 << QByteArray(R"({"success":false,"msg":"服务器维护中"})")
                                            << v1 << false << QStringLiteral("服务器维护中");
    QTest::newRow("success false without msg")
        << tool << 200 << QByteArray(R"({"success":false})") << v1 << false << CheckFailed;
    QTest::newRow("success false, msg empty")
        << updater << 200 << QByteArray(R"({"success":false,"msg":""})") << v1 << false << CheckFailed;
    QTest::newRow("no data") << tool << 200 << QByteArray(R"({"success":true})") << v1 << false << CheckFailed;
    QTest::newRow("no result") << updater << 200 << QByteArray(R"({"success":true,"data":{"version":"9.0.0.0"}})") << v1
                               << false << CheckFailed;
    QTest::newRow("result 0") << tool << 200
                              << QByteArray(R"({"success":true,"data":{"result":"0","version":"9.0.0.0"}})") << v1
                              << false << QString();
    QTest::newRow("no version") << tool << 200 << QByteArray(R"({"success":true,"data":{"result":"1"}})") << v1 << false
                                << noServerVersion;
    QTest::newRow("empty version") << updater << 200
                                   << QByteArray(R"({"success":true,"data":{"result":"1","version":""}})") << v1
                                   << false << noServerVersion;
    QTest::newRow("no local file") << updater << 200 << TLoginFixture::PublishedVersion("1.0.0.2").Body << QString()
                                   << false << noLocalVersion;
    QTest::newRow("local file without version") << tool << 200 << TLoginFixture::PublishedVersion("1.0.0.2").Body
                                                << QStringLiteral("none") << false << noLocalVersion;
    QTest::newRow("newer") << tool << 200 << TLoginFixture::PublishedVersion("1.0.0.2").Body << v1 << true << QString();
    QTest::newRow("newer updater") << updater << 200 << TLoginFixture::PublishedVersion("1.0.0.10").Body
                                   << QStringLiteral("1.0.0.9") << true << QString();
    QTest::newRow("equal") << tool << 200 << TLoginFixture::PublishedVersion("1.0.0.1").Body << v1 << false
                           << QString();
    QTest::newRow("older") << updater << 200 << TLoginFixture::PublishedVersion("1.0.0.0").Body << v1 << false
                           << QString();
    QTest::newRow("more parts") << tool << 200 << TLoginFixture::PublishedVersion("1.0.0.1.0").Body << v1 << true
                                << QString();
    QTest::newRow("success and result as text")
        << tool << 200 << QByteArray(R"({"success":"true","data":{"result":"1","version":"1.0.0.2"}})") << v1 << true
        << QString();
    QTest::newRow("result as number") << updater << 200
                                      << QByteArray(R"({"success":true,"data":{"result":1,"version":"1.0.0.2"}})") << v1
                                      << true << QString();
}

void TestVersionCheck::checkReplies()
{
    QFETCH(QString, updateType);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, localVersion);
    QFETCH(bool, newer);
    QFETCH(QString, message);

    TLoginFixture fx;
    QVERIFY(fx.Ready());
    const bool isTool = updateType == QStringLiteral("toolVersion");
    const QString localName = isTool ? QStringLiteral("VantrelTool") : QStringLiteral("VantrelToolUpdate");
    if (!localVersion.isEmpty())
        fx.WriteLocalExe(localName, localVersion == QStringLiteral("none") ? QString() : localVersion);
    // The hourglass shows while the platform is asked.
    std::atomic<bool> waitCursorDuringRequest = false;
    fx.Sim.SetHandler(QStringLiteral("baselist/checkQelShareUpdateVersion"), [&](const SimRequest &) {
        const QCursor *cursor = QApplication::overrideCursor();
        waitCursorDuringRequest = cursor && cursor->shape() == Qt::WaitCursor;
        return JsonReply(body, status);
    });

    // The hourglass is back to the default whenever a message shows.
    bool waitCursorAtMessage = false;
    SetMessageBoxHook([&](const MessageBoxCall &call) {
        fx.Boxes.append(call);
        waitCursorAtMessage = QApplication::overrideCursor() != nullptr;
        return MessageAnswer::Ok;
    });

    std::optional<bool> answer;
    (isTool ? CheckToolVersion : CheckUpdaterVersion)(nullptr, [&](bool published) { answer = published; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
    QCOMPARE(*answer, newer);
    QVERIFY(waitCursorDuringRequest);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!waitCursorAtMessage);

    const QList<SimRequest> requests = fx.Sim.Requests(QStringLiteral("baselist/checkQelShareUpdateVersion"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].Method, QByteArray("POST"));
    QCOMPARE(requests[0].Query, QStringLiteral("updatetype=") + updateType);
    QVERIFY(requests[0].Body.isEmpty());

    if (message.isEmpty()) {
        QCOMPARE(fx.Boxes.size(), 0);
    } else {
        QCOMPARE(fx.Boxes.size(), 1);
        QCOMPARE(fx.Boxes[0].Text, message);
        QCOMPARE(fx.Boxes[0].Caption, Caption);
        QCOMPARE(fx.Boxes[0].Icon, MessageIcon::Warning);
    }
}

void TestVersionCheck::newerUpdaterReplacesTheFile_data()
{
    QTest::addColumn<bool>("listed"); // the file list names the updater with the MD5 of the download
    QTest::newRow("list without the updater") << false;
    QTest::newRow("listed MD5 matches") << true;
}

void TestVersionCheck::newerUpdaterReplacesTheFile()
{
    QFETCH(bool, listed);
    TLoginFixture fx;
    QVERIFY(fx.Ready());
    const QString updater = fx.WriteLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"));
    fx.WriteLocalExe(QStringLiteral("VantrelTool"), QStringLiteral("1.0.0.1"));
    fx.SetVersionReply(QStringLiteral("updateToolVersion"), TLoginFixture::PublishedVersion("1.0.0.2"));
    fx.SetVersionReply(QStringLiteral("toolVersion"), TLoginFixture::PublishedVersion("1.0.0.1"));
    const QByteArray published = ThisMachineProgram() + "new updater\nVantrelFileVersion=1.0.0.2\n";
    if (listed)
        fx.Sim.SetReply(ListPath, UpdaterListed(Md5Of(published).toUpper()));
    SimReply download;
    download.Body = published;
    download.ContentType = "application/octet-stream";
    const QString downloadPath =
        QStringLiteral("updateserver/ToolUpdateFile/") + ExecutableName(QStringLiteral("VantrelToolUpdate"));
    fx.Sim.SetReply(downloadPath, download);

    TChecksRun run(fx.Program);
    QVERIFY(run.Over());

    QVERIFY(run.WentOn);
    QCOMPARE(fx.Boxes.size(), 0);
    QVERIFY(!fx.Program.Terminated());
    QCOMPARE(fx.Sim.Requests(downloadPath).size(), 1);
    QCOMPARE(fx.Sim.Requests(downloadPath)[0].Method, QByteArray("GET"));
    QCOMPARE(ReadFile(updater), published);
    QVERIFY(QFileInfo(updater).isExecutable());
    // The main program's check follows the download.
    QCOMPARE(fx.Sim.Requests(QStringLiteral("baselist/checkQelShareUpdateVersion")).size(), 2);
    QCOMPARE(fx.Sim.Requests(QStringLiteral("baselist/checkQelShareUpdateVersion"))[1].Query,
             QStringLiteral("updatetype=toolVersion"));
}

void TestVersionCheck::failedUpdaterDownloadEndsTheProgram_data()
{
    QTest::addColumn<SimReply>("download");
    QTest::addColumn<QString>("listedMd5"); // empty: the list does not name the updater
    QTest::newRow("missing") << JsonReply("missing", 404) << QString();
    // A download cut short never replaces the updater with the part that arrived.
    SimReply cut = JsonReply("\x7f"
                             "ELF new updater");
    cut.CutAfter = 4;
    QTest::newRow("cut short") << cut << QString();
    // Only a program this machine runs, and the one the list names, takes the updater's place.
    const QByteArray program = ThisMachineProgram() + "new updater";
    QTest::newRow("not a program") << JsonReply("#!/bin/sh\necho new updater\n") << QString();
    QByteArray otherMachine = program;
    otherMachine[18] = char(otherMachine[18] ^ 0x7f); // e_machine
    QTest::newRow("program for another machine") << JsonReply(otherMachine) << QString();
    QByteArray otherWidth = program;
    otherWidth[4] = char(otherWidth[4] == 2 ? 1 : 2); // 32 against 64 bits
    QTest::newRow("program of another word size") << JsonReply(otherWidth) << QString();
    QByteArray object = program;
    object[16] = 1; // a relocatable object, not a program
    QTest::newRow("object file") << JsonReply(object) << QString();
    QTest::newRow("MD5 not the listed one") << JsonReply(program) << Md5Of("another updater");
}

void TestVersionCheck::failedUpdaterDownloadEndsTheProgram()
{
    QFETCH(SimReply, download);
    QFETCH(QString, listedMd5);
    TLoginFixture fx;
    QVERIFY(fx.Ready());
    const QString updater = fx.WriteLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"));
    const QByteArray before = ReadFile(updater);
    if (!listedMd5.isEmpty())
        fx.Sim.SetReply(ListPath, UpdaterListed(listedMd5));
    fx.SetVersionReply(QStringLiteral("updateToolVersion"), TLoginFixture::PublishedVersion("1.0.0.2"));
    fx.Sim.SetReply(
        QStringLiteral("updateserver/ToolUpdateFile/") + ExecutableName(QStringLiteral("VantrelToolUpdate")), download);

    fx.Program.CreateBrowserRuntime();
    TChecksRun run(fx.Program);
    QVERIFY(run.Over());
    QVERIFY(run.WentOn); // no newer main program: no abort
    // Only told to end: the program body shuts the browser runtime down on its way out.
    const bool runtimeKept = fx.Program.BrowserRuntime() != nullptr;
    fx.Program.FreeBrowserRuntime();
    QVERIFY(runtimeKept);

    QCOMPARE(fx.Boxes.size(), 1);
    QCOMPARE(fx.Boxes[0].Text, QStringLiteral("版本更新检测程序更新失败！"));
    QCOMPARE(fx.Boxes[0].Caption, Caption);
    QCOMPARE(fx.Boxes[0].Icon, MessageIcon::Warning);
    QVERIFY(fx.Program.Terminated());
    QCOMPARE(ReadFile(updater), before);
    QCOMPARE(fx.Sim.Requests(QStringLiteral("baselist/checkQelShareUpdateVersion")).size(), 2);
}

void TestVersionCheck::newerProgramOffersTheUpdater_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("yes starts the updater") << MessageAnswer::Yes;
    QTest::newRow("no ends without it") << MessageAnswer::No;
}

void TestVersionCheck::newerProgramOffersTheUpdater()
{
    QFETCH(MessageAnswer, answer);
    TLoginFixture fx;
    QVERIFY(fx.Ready());
    // A harmless stand-in for the updater: it notes its arguments and ends.
    fx.WriteLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"),
                     "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.txt\"\n");
    fx.WriteLocalExe(QStringLiteral("VantrelTool"), QStringLiteral("1.0.0.1"));
    fx.SetVersionReply(QStringLiteral("toolVersion"), TLoginFixture::PublishedVersion("1.0.0.2"));
    fx.Answers = {answer};

    fx.Program.CreateBrowserRuntime();
    TChecksRun run(fx.Program);
    QVERIFY(run.Over());
    const bool runtimeFreed = fx.Program.BrowserRuntime() == nullptr;
    fx.Program.FreeBrowserRuntime();

    QVERIFY(!run.WentOn);  // aborted
    QVERIFY(runtimeFreed); // the browser runtime goes before the application is told to end
    QVERIFY(fx.Program.Terminated());
    QCOMPARE(fx.Boxes.size(), 1);
    QCOMPARE(fx.Boxes[0].Text, QStringLiteral("当前程序需要更新，您是否现在更新？"));
    QCOMPARE(fx.Boxes[0].Caption, Caption);
    QCOMPARE(fx.Boxes[0].Icon, MessageIcon::Information);
    QCOMPARE(fx.Boxes[0].Buttons, MessageButtons::YesNo);
    const QString started = fx.ProgramFolder() + QStringLiteral("started.txt");
    if (answer == MessageAnswer::Yes) {
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(started) == "update\n", 5000);
    } else {
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(started));
    }
}

QTEST_MAIN(TestVersionCheck)
#include "test_version_check.moc"
