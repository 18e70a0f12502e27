/*
 * Tests the login's version checks against the platform simulator: how each reply to the version
 * question is read, when a newer updater is downloaded and whether it may replace the local file,
 * and what happens when a newer main program is offered. checkReplies calls checkToolVersion or
 * checkUpdaterVersion directly and checks the single request, the cursor and any warning box. The
 * other tests run checkVersionsAtLogin through ChecksRun, which records whether the checks went on
 * or only ended, or call downloadUpdater directly. The fixture's local files, the simulator's
 * replies and the answers given to message boxes decide each path.
 */
#include "LoginFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/SimDefaults.h"

#include "shell/ProgramBody.h"
#include "shell/VersionCheck.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <optional>

namespace
{

const QString Caption = QStringLiteral("提示");
// Generic warning text expected whenever a reply cannot be read; several rows of checkReplies
// expect it.
const QString CheckFailed = QStringLiteral("检测更新失败！");

// Returns an empty array when the file cannot be opened, so a comparison with expected content
// fails instead of aborting.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The start of a program for this machine: the ELF header of the running test.
QByteArray thisMachineProgram()
{
    // Reads the test's own executable, so the header matches the machine and word size the tests
    // run on; 64 bytes cover the offsets 4, 16 and 18 that
    // failedUpdaterDownloadEndsTheProgram_data changes.
    QFile self(QCoreApplication::applicationFilePath());
    return self.open(QIODevice::ReadOnly) ? self.read(64) : QByteArray();
}

QString md5Of(const QByteArray &content)
{
    // Lower-case hex, as QByteArray::toHex gives it; newerUpdaterReplacesTheFile upper-cases it
    // and still expects a match.
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// The file list, naming the updater with the MD5 text given.
SimReply updaterListed(const QString &md5)
{
    // One list entry naming the updater; the listed size "1" differs from the download's size, yet
    // the listed row still expects the download to be used.
    return jsonReply(QStringLiteral(R"({"success":true,"msg":"","data":[{"filetype":"文件","filename":"%1",)"
                                    R"("md5":"%2","filesize":"1"}]})")
                         .arg(QStringLiteral("VantrelToolUpdate"), md5)
                         .toUtf8());
}

// Path of the file list that names the updater with its MD5.
const QString ListPath = QStringLiteral("baselist/getQelShareUpdateFiles");

// The login's checks, started with no window, and how they ended.
struct ChecksRun {
    // Set when the checks let the login go on; stays false when they abort.
    bool wentOn = false;
    // Set when the checks end, whichever way; over() waits on it.
    bool ended = false;
    explicit ChecksRun(ProgramBody &program)
    {
        // Passes nullptr for the window, so the checks run with none.
        checkVersionsAtLogin(
            nullptr, program, [this] { wentOn = true; }, [this] { ended = true; });
    }
    bool over()
    {
        // Spins the event loop for up to 15 seconds so simulator replies and queued callbacks are
        // handled; false if the checks never end.
        return QTest::qWaitFor([this] { return ended; }, 15000);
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
    void updaterThatCannotBeSavedIsTold();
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

    // A failed request expects the same text as an unreadable reply, followed by "\n\r".
    QTest::newRow("request fails") << tool << 500 << QByteArray("oops") << v1 << false << CheckFailed + "\n\r";
    QTest::newRow("not JSON") << tool << 200 << QByteArray("<html>busy</html>") << v1 << false << CheckFailed;
    QTest::newRow("no success") << tool << 200 << QByteArray(R"({"msg":"x"})") << v1 << false << CheckFailed;
    // A server msg replaces the generic text only when it is present and not empty, as the next
    // two rows show.
    QTest::newRow("success false with msg") << tool << 200 << QByteArray(R"({"success":false,"msg":"服务器维护中"})")
                                            << v1 << false << QStringLiteral("服务器维护中");
    QTest::newRow("success false without msg")
        << tool << 200 << QByteArray(R"({"success":false})") << v1 << false << CheckFailed;
    QTest::newRow("success false, msg empty")
        << updater << 200 << QByteArray(R"({"success":false,"msg":""})") << v1 << false << CheckFailed;
    QTest::newRow("no data") << tool << 200 << QByteArray(R"({"success":true})") << v1 << false << CheckFailed;
    QTest::newRow("no result") << updater << 200 << QByteArray(R"({"success":true,"data":{"version":"9.0.0.0"}})") << v1
                               << false << CheckFailed;
    // A result of "0" means no update: nothing is shown and the answer is false, even though a
    // higher version is listed.
    QTest::newRow("result 0") << tool << 200
                              << QByteArray(R"({"success":true,"data":{"result":"0","version":"9.0.0.0"}})") << v1
                              << false << QString();
    QTest::newRow("no version") << tool << 200 << QByteArray(R"({"success":true,"data":{"result":"1"}})") << v1 << false
                                << noServerVersion;
    QTest::newRow("empty version") << updater << 200
                                   << QByteArray(R"({"success":true,"data":{"result":"1","version":""}})") << v1
                                   << false << noServerVersion;
    // With a published version, a missing local file and a local file without a version give the
    // same message.
    QTest::newRow("no local file") << updater << 200 << LoginFixture::publishedVersion("1.0.0.2").body << QString()
                                   << false << noLocalVersion;
    QTest::newRow("local file without version") << tool << 200 << LoginFixture::publishedVersion("1.0.0.2").body
                                                << QStringLiteral("none") << false << noLocalVersion;
    QTest::newRow("newer") << tool << 200 << LoginFixture::publishedVersion("1.0.0.2").body << v1 << true << QString();
    QTest::newRow("newer updater") << updater << 200 << LoginFixture::publishedVersion("1.0.0.10").body
                                   << QStringLiteral("1.0.0.9") << true << QString();
    QTest::newRow("equal") << tool << 200 << LoginFixture::publishedVersion("1.0.0.1").body << v1 << false << QString();
    QTest::newRow("older") << updater << 200 << LoginFixture::publishedVersion("1.0.0.0").body << v1 << false
                           << QString();
    // An extra trailing part counts as newer, even a 0: 1.0.0.1.0 is expected to beat 1.0.0.1.
    QTest::newRow("more parts") << tool << 200 << LoginFixture::publishedVersion("1.0.0.1.0").body << v1 << true
                                << QString();
    // success and result may come as text or as numbers; both rows expect the newer version to be
    // found.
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

    LoginFixture fx;
    QVERIFY(fx.ready());
    // Picks the local file the row's version describes: the main program for toolVersion, the
    // updater otherwise.
    const bool isTool = updateType == QStringLiteral("toolVersion");
    const QString localName = isTool ? QStringLiteral("VantrelTool") : QStringLiteral("VantrelToolUpdate");
    if (!localVersion.isEmpty())
        fx.writeLocalExe(localName, localVersion == QStringLiteral("none") ? QString() : localVersion);
    // The hourglass shows while the platform is asked.
    std::atomic<bool> waitCursorDuringRequest = false;
    // The flag is atomic so it can be set from wherever the simulator runs its handler.
    fx.sim.setHandler(QStringLiteral("baselist/checkQelShareUpdateVersion"), [&](const SimRequest &) {
        const QCursor *cursor = QApplication::overrideCursor();
        waitCursorDuringRequest = cursor && cursor->shape() == Qt::WaitCursor;
        return jsonReply(body, status);
    });

    // The hourglass is back to the default whenever a message shows.
    bool waitCursorAtMessage = false;
    // Replaces the fixture's box handling for this test: records each box, answers Ok and notes
    // whether an override cursor was still set.
    setMessageBoxHook([&](const MessageBoxCall &call) {
        fx.boxes.append(call);
        waitCursorAtMessage = QApplication::overrideCursor() != nullptr;
        return MessageAnswer::Ok;
    });

    // The checked function is picked by update type; both take a null window and report their
    // answer through the callback.
    std::optional<bool> answer;
    (isTool ? checkToolVersion : checkUpdaterVersion)(nullptr, [&](bool published) { answer = published; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
    QCOMPARE(*answer, newer);
    QVERIFY(waitCursorDuringRequest);
    // Every override cursor pushed for the request must be popped by the time the answer arrives.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!waitCursorAtMessage);

    const QList<SimRequest> requests = fx.sim.requests(QStringLiteral("baselist/checkQelShareUpdateVersion"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    // The update type travels in the query string, while the POST body stays empty.
    QCOMPARE(requests[0].query, QStringLiteral("updatetype=") + updateType);
    QVERIFY(requests[0].body.isEmpty());

    if (message.isEmpty()) {
        QCOMPARE(fx.boxes.size(), 0);
    } else {
        QCOMPARE(fx.boxes.size(), 1);
        QCOMPARE(fx.boxes[0].text, message);
        // Every warning from the version check uses the same caption and icon.
        QCOMPARE(fx.boxes[0].caption, Caption);
        QCOMPARE(fx.boxes[0].icon, MessageIcon::Warning);
    }
}

void TestVersionCheck::newerUpdaterReplacesTheFile_data()
{
    QTest::addColumn<bool>("listed");    // the file list names the updater with the MD5 of the download
    QTest::addColumn<bool>("listFails"); // the list is asked quietly: without it, the download still counts
    QTest::newRow("list without the updater") << false << false;
    QTest::newRow("listed MD5 matches") << true << false;
    QTest::newRow("list request fails") << false << true;
}

void TestVersionCheck::newerUpdaterReplacesTheFile()
{
    QFETCH(bool, listed);
    QFETCH(bool, listFails);
    LoginFixture fx;
    QVERIFY(fx.ready());
    const QString updater = fx.writeLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"));
    fx.writeLocalExe(QStringLiteral("VantrelTool"), QStringLiteral("1.0.0.1"));
    // The updater is newer but the main program is not, so the only download is the updater and
    // the checks go on.
    fx.setVersionReply(QStringLiteral("updateToolVersion"), LoginFixture::publishedVersion("1.0.0.2"));
    fx.setVersionReply(QStringLiteral("toolVersion"), LoginFixture::publishedVersion("1.0.0.1"));
    // Starts with this machine's ELF header so the download passes the program check; the version
    // line follows it.
    const QByteArray published = thisMachineProgram() + "new updater\nVantrelFileVersion=1.0.0.2\n";
    if (listed)
        fx.sim.setReply(ListPath, updaterListed(md5Of(published).toUpper()));
    if (listFails)
        fx.sim.setReply(ListPath, jsonReply(updaterListed(md5Of("another updater")).body, 500));
    SimReply download;
    download.body = published;
    download.contentType = "application/octet-stream";
    const QString downloadPath = QStringLiteral("updateserver/ToolUpdateFile/") + QStringLiteral("VantrelToolUpdate");
    fx.sim.setReply(downloadPath, download);

    ChecksRun run(fx.program);
    QVERIFY(run.over());

    QVERIFY(run.wentOn);
    // A newer updater that is saved shows no box and does not end the program.
    QCOMPARE(fx.boxes.size(), 0);
    QVERIFY(!fx.program.terminated());
    // The list is asked once in every row, even when it fails or leaves the updater out.
    QCOMPARE(fx.sim.requests(ListPath).size(), 1);
    QCOMPARE(fx.sim.requests(downloadPath).size(), 1);
    QCOMPARE(fx.sim.requests(downloadPath)[0].method, QByteArray("GET"));
    QCOMPARE(readFile(updater), published);
    // The replacement keeps the executable permission the updater needs to be started.
    QVERIFY(QFileInfo(updater).isExecutable());
    // The main program's check follows the download.
    QCOMPARE(fx.sim.requests(QStringLiteral("baselist/checkQelShareUpdateVersion")).size(), 2);
    QCOMPARE(fx.sim.requests(QStringLiteral("baselist/checkQelShareUpdateVersion"))[1].query,
             QStringLiteral("updatetype=toolVersion"));
}

void TestVersionCheck::failedUpdaterDownloadEndsTheProgram_data()
{
    QTest::addColumn<SimReply>("download");
    QTest::addColumn<QString>("listedMd5"); // empty: the list does not name the updater
    // Each row gives a download that must not take the updater's place; the list names an MD5 only
    // in the last row.
    QTest::newRow("missing") << jsonReply("missing", 404) << QString();
    // A download cut short never replaces the updater with the part that arrived.
    SimReply cut = jsonReply("\x7f"
                             "ELF new updater");
    cut.cutAfter = 4;
    QTest::newRow("cut short") << cut << QString();
    // Only a program this machine runs, and the one the list names, takes the updater's place.
    const QByteArray program = thisMachineProgram() + "new updater";
    QTest::newRow("not a program") << jsonReply("#!/bin/sh\necho new updater\n") << QString();
    QByteArray otherMachine = program;
    otherMachine[18] = char(otherMachine[18] ^ 0x7f); // e_machine
    QTest::newRow("program for another machine") << jsonReply(otherMachine) << QString();
    QByteArray otherWidth = program;
    otherWidth[4] = char(otherWidth[4] == 2 ? 1 : 2); // 32 against 64 bits
    QTest::newRow("program of another word size") << jsonReply(otherWidth) << QString();
    QByteArray object = program;
    object[16] = 1; // a relocatable object, not a program
    QTest::newRow("object file") << jsonReply(object) << QString();
    QTest::newRow("MD5 not the listed one") << jsonReply(program) << md5Of("another updater");
}

void TestVersionCheck::failedUpdaterDownloadEndsTheProgram()
{
    QFETCH(SimReply, download);
    QFETCH(QString, listedMd5);
    LoginFixture fx;
    QVERIFY(fx.ready());
    const QString updater = fx.writeLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"));
    // Kept to show the local updater is left byte for byte as it was.
    const QByteArray before = readFile(updater);
    if (!listedMd5.isEmpty())
        fx.sim.setReply(ListPath, updaterListed(listedMd5));
    fx.setVersionReply(QStringLiteral("updateToolVersion"), LoginFixture::publishedVersion("1.0.0.2"));
    fx.sim.setReply(QStringLiteral("updateserver/ToolUpdateFile/") + QStringLiteral("VantrelToolUpdate"), download);

    // A runtime is made so the test can see whether a failed download frees it; here it is
    // expected to stay.
    fx.program.makeBrowserRuntime();
    ChecksRun run(fx.program);
    QVERIFY(run.over());
    QVERIFY(run.wentOn); // no newer main program: no abort
    // Only told to end: the program body shuts the browser runtime down on its way out.
    const bool runtimeKept = fx.program.browserRuntime() != nullptr;
    // Freed by the test itself, because no program body runs here to do it.
    fx.program.freeBrowserRuntime();
    QVERIFY(runtimeKept);

    QCOMPARE(fx.boxes.size(), 1);
    QCOMPARE(fx.boxes[0].text, QStringLiteral("版本更新检测程序更新失败！"));
    QCOMPARE(fx.boxes[0].caption, Caption);
    QCOMPARE(fx.boxes[0].icon, MessageIcon::Warning);
    QVERIFY(fx.program.terminated());
    QCOMPARE(readFile(updater), before);
    // The main program's check still runs after the failed download, and with no newer program the
    // checks go on.
    QCOMPARE(fx.sim.requests(QStringLiteral("baselist/checkQelShareUpdateVersion")).size(), 2);
}

// An updater that arrived but cannot take the old one's place: the default error box names the file and the
// reason, and nothing of the check follows it.
void TestVersionCheck::updaterThatCannotBeSavedIsTold()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    // A folder where the updater should be: the download arrives, but cannot be renamed over it.
    const QString updater = fx.programFolder() + QStringLiteral("VantrelToolUpdate");
    // A folder at the updater's path makes the final rename fail after the download has arrived.
    QVERIFY(QDir().mkpath(updater));
    SimReply download;
    download.body = thisMachineProgram() + "new updater\n";
    download.contentType = "application/octet-stream";
    fx.sim.setReply(QStringLiteral("updateserver/ToolUpdateFile/") + QStringLiteral("VantrelToolUpdate"), download);

    bool followed = false;
    // Called directly so only the download's outcome is seen; the callback must not run when
    // saving fails.
    downloadUpdater(nullptr, [&followed](bool) { followed = true; });
    // Waits for the box rather than the callback, which is expected never to come.
    QTRY_VERIFY_WITH_TIMEOUT(!fx.boxes.isEmpty(), 10000);
    QVERIFY(!followed);
    QCOMPARE(fx.boxes.size(), 1);
    // The path in the message uses native separators; the text after the colon holds the reason,
    // which only has to be non-empty.
    const QString prefix = QStringLiteral("无法保存文件“%1”：").arg(QDir::toNativeSeparators(updater));
    QVERIFY2(fx.boxes[0].text.startsWith(prefix) && fx.boxes[0].text.size() > prefix.size(),
             qPrintable(fx.boxes[0].text));
    // Unlike the check's warnings, this box takes the application name as its caption and an error
    // icon.
    QCOMPARE(fx.boxes[0].caption, QApplication::applicationName());
    QCOMPARE(fx.boxes[0].icon, MessageIcon::Error);
    QVERIFY(QFileInfo(updater).isDir());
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
    LoginFixture fx;
    QVERIFY(fx.ready());
    // A harmless stand-in for the updater: it notes its arguments and ends.
    fx.writeLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"),
                     "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.txt\"\n");
    fx.writeLocalExe(QStringLiteral("VantrelTool"), QStringLiteral("1.0.0.1"));
    // Only the main program's version reply is set to a newer version here.
    fx.setVersionReply(QStringLiteral("toolVersion"), LoginFixture::publishedVersion("1.0.0.2"));
    // The row's answer goes to the single question the check asks.
    fx.answers = {answer};

    fx.program.makeBrowserRuntime();
    ChecksRun run(fx.program);
    QVERIFY(run.over());
    // Read before the test frees the runtime itself, so it shows whether the checks freed it.
    const bool runtimeFreed = fx.program.browserRuntime() == nullptr;
    fx.program.freeBrowserRuntime();

    QVERIFY(!run.wentOn);  // aborted
    QVERIFY(runtimeFreed); // the browser runtime goes before the application is told to end
    QVERIFY(fx.program.terminated());
    QCOMPARE(fx.boxes.size(), 1);
    QCOMPARE(fx.boxes[0].text, QStringLiteral("当前程序需要更新，您是否现在更新？"));
    QCOMPARE(fx.boxes[0].caption, Caption);
    QCOMPARE(fx.boxes[0].icon, MessageIcon::Information);
    // A Yes/No question with an information icon, unlike the warnings.
    QCOMPARE(fx.boxes[0].buttons, MessageButtons::YesNo);
    const QString started = fx.programFolder() + QStringLiteral("started.txt");
    if (answer == MessageAnswer::Yes) {
        QTRY_VERIFY_WITH_TIMEOUT(readFile(started) == "update\n", 5000);
    } else {
        // With No, waits a little so that a started updater would have had time to write its file.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(started));
    }
}

VANTREL_TEST_MAIN(TestVersionCheck)
#include "test_version_check.moc"
