#include "tests/support/TestSupport.h"
#include "tests/updater/UpdaterTestKit.h"

#include "gui/MainWindowPageList.h"
#include "platform/net/Http.h"
#include "platform/system/Processes.h"
#include "platform/system/Programs.h"
#include "platform/widgets/BusyWindow.h"
#include "tools/platform-sim/SimDefaults.h"
#include "updater/RunningPrograms.h"
#include "updater/UpdateDownloader.h"
#include "updater/UpdaterWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace
{

// The process whose children alone the test's windows and stops may look at: the test itself.
qint64 OwnChildren()
{
    return QCoreApplication::applicationPid();
}

const QString Caption = QStringLiteral("提示");
const QString VersionPath = QStringLiteral("baselist/checkQelShareUpdateVersion");
const QString ListPath = QStringLiteral("baselist/getQelShareUpdateFiles");
const QString RestartQuestion = QStringLiteral("更新成功，是否重新打开岫岚云工具？");

QByteArray Published(const char *version)
{
    return QByteArray(R"({"success":true,"msg":"","data":{"result":"1","version":")") + version + "\"}}";
}

QString Md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

QStringList StatusTexts(const QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(5);
    return texts;
}

SimReply FileReply(const QByteArray &content, int status = 200)
{
    SimReply reply;
    reply.Status = status;
    reply.Body = content;
    reply.ContentType = "application/octet-stream";
    return reply;
}

// Holds the download of one path until released (at the latest after 20 s), so a test can act while a run is
// under way.
class THeldDownload
{
  public:
    THeldDownload(PlatformSim &sim, const QString &path, const QByteArray &content) : m_state(new HeldState)
    {
        sim.SetHandler(path, [state = m_state, content](const SimRequest &) {
            state->Started.release();
            state->Released.tryAcquire(1, 20000);
            return FileReply(content);
        });
    }
    ~THeldDownload() { Release(); }
    bool Started() const { return m_state->Started.available() > 0; }
    void Release()
    {
        if (!std::exchange(m_released, true))
            m_state->Released.release();
    }

  private:
    struct HeldState {
        QSemaphore Started;
        QSemaphore Released;
    };
    std::shared_ptr<HeldState> m_state;
    bool m_released = false;
};

// A program folder of its own, a simulator and recorded message boxes for one test.
struct TUpdaterFixture {
    QTemporaryDir Folder;
    TSimSession Sim;
    TMessageBoxRecorder Boxes{MessageAnswer::No};
    TShortHttpTimeouts Timeouts;

    TUpdaterFixture() { OverrideProgramFolder(Folder.path()); }
    ~TUpdaterFixture() { OverrideProgramFolder(QString()); }
    QString Path(const QString &name) const { return Folder.filePath(name); }
    // The local main program, carrying its version the way the built programs do.
    void WriteLocalTool(const QByteArray &version)
    {
        WriteFile(Path(QStringLiteral("VantrelTool")), "prefix VantrelFileVersion=" + version + " rest");
    }
};

// The folder "program" in marks as the program folder, with a main program that leaves the mark "started" in
// marks when it is started again.
QString MakeProgramFolder(const QTemporaryDir &marks)
{
    const QString folder = marks.filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    OverrideProgramFolder(folder);
    WriteFile(folder + QStringLiteral("/VantrelTool"),
              "#!/bin/sh\ntouch \"$(dirname \"$0\")/../started\"\n# VantrelFileVersion=1.0.0.1\n");
    MarkExecutable(folder + QStringLiteral("/VantrelTool"));
    return folder;
}

// A copy of a program running under the main program's name, for a run to end.
bool StartRunningMainProgram(const QTemporaryDir &marks, QProcess &running)
{
    const QString copy = marks.filePath(QStringLiteral("bin/VantrelTool"));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (!QFile::copy(QStringLiteral("/bin/sleep"), copy))
        return false;
    running.start(copy, {QStringLiteral("60")});
    return running.waitForStarted();
}

// The window's check, waited for: its requests run off the GUI thread while the window takes no input.
bool CheckForUpdates(UpdaterWindow &form)
{
    form.actCheckUpdateExecute();
    return QTest::qWaitFor([&] { return !BusyWindow::isBusy(&form); }, 20000);
}

bool ToolVersionNewer(UpdaterWindow &form)
{
    std::optional<bool> newer;
    form.CheckToolVersion([&](bool answer) { newer = answer; });
    return QTest::qWaitFor([&] { return newer.has_value(); }, 20000) && *newer;
}

PublishedFileList UpdateFilesOf(UpdaterWindow &form)
{
    std::optional<PublishedFileList> files;
    form.GetUpdateFiles([&](const PublishedFileList &answer) { files = answer; });
    QTest::qWaitFor([&] { return files.has_value(); }, 20000);
    return files.value_or(PublishedFileList());
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void versionCheck_data();
    void versionCheck();
    void simulatorListsItsUpdateFiles();
    void refusedListLeavesTheRows_data();
    void refusedListLeavesTheRows();
    void fullUpdate_data();
    void fullUpdate();
    void unsafeOrFailedEntries_data();
    void unsafeOrFailedEntries();
    void failedRunLeavesTheFolderAsItWas_data();
    void failedRunLeavesTheFolderAsItWas();
    void failedPlacingUndoesTheFilesPlaced();
    void killedReplacementIsFinishedOrUndoneAtNextStart_data();
    void killedReplacementIsFinishedOrUndoneAtNextStart();
    void killedUpdatersLockIsTakenOver();
    void failedUndoKeepsTheOriginals();
    void diskFullAtTheEndOfADownload();
    void secondUpdaterLeavesTheRunAlone();
    void closingDuringARunStartsTheMainProgram();
    void windowAnswersWhileDownloading();
    void currentRowStaysReadable_data();
    void currentRowStaysReadable();
    void killTaskEndsOnlyTheMainProgram();
    void killTaskRule_data();
    void killTaskRule();
    void arguments_data();
    void arguments();
};

void TestUpdater::initTestCase()
{
    // The process stop must never reach processes this test did not start: every window and stop of the test
    // looks only among its children (OwnChildren).
}

void TestUpdater::versionCheck_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("localVersion"); // empty: no local main program
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("message");

    const QString failed = QStringLiteral("检测更新失败！");
    QTest::newRow("request fails") << 500 << QByteArray("x") << QByteArray("1.0.0.1") << false << failed + "\n\r";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QByteArray("1.0.0.1") << false << failed;
    QTest::newRow("success false with msg") << 200 << QByteArray(R"({"success":false,"msg":"维护中"})")
                                            << QByteArray("1.0.0.1") << false << QStringLiteral("维护中");
    QTest::newRow("no result") << 200 << QByteArray(R"({"success":true,"data":{}})") << QByteArray("1.0.0.1") << false
                               << failed;
    QTest::newRow("nothing published") << 200
                                       << QByteArray(R"({"success":true,"data":{"result":"0","version":"9.0.0.0"}})")
                                       << QByteArray("1.0.0.1") << false
                                       << QStringLiteral("当前版本已是最新版，无须更新！");
    QTest::newRow("no version") << 200 << QByteArray(R"({"success":"true","data":{"result":1}})")
                                << QByteArray("1.0.0.1") << false
                                << QStringLiteral("无法获取服务器版本状态，本次不能更新！");
    QTest::newRow("no local program") << 200 << Published("1.0.0.2") << QByteArray() << false
                                      << QStringLiteral("无法获取本地程序版本号，本次不能更新！");
    QTest::newRow("equal") << 200 << Published("1.0.0.1") << QByteArray("1.0.0.1") << false << QString();
    QTest::newRow("newer") << 200 << Published("1.0.0.10") << QByteArray("1.0.0.9") << true << QString();
}

void TestUpdater::versionCheck()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, localVersion);
    QFETCH(bool, newer);
    QFETCH(QString, message);

    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    if (!localVersion.isEmpty())
        fx.WriteLocalTool(localVersion);
    fx.Sim->SetReply(VersionPath, JsonReply(body, status));
    UpdaterWindow form(nullptr, OwnChildren());
    QCOMPARE(ToolVersionNewer(form), newer);
    QVERIFY(!QApplication::overrideCursor());

    const QList<SimRequest> requests = fx.Sim->Requests(VersionPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].Query, QStringLiteral("updatetype=toolVersion"));
    QCOMPARE(fx.Boxes.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(fx.Boxes.Calls()[0].Caption, Caption);
        QCOMPARE(fx.Boxes.Calls()[0].Icon, MessageIcon::Warning);
    }
}

void TestUpdater::simulatorListsItsUpdateFiles()
{
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    fx.Sim->SetUpdateFile(QStringLiteral("VantrelToolUpdate"), "new updater");
    fx.Sim->SetUpdateFile(QStringLiteral("说明 1.txt"), "abc");
    UpdaterWindow form(nullptr, OwnChildren());
    const PublishedFileList files = UpdateFilesOf(form);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].FileType, QStringLiteral("文件"));
    QCOMPARE(files[0].FileName, QStringLiteral("%E8%AF%B4%E6%98%8E%201.txt"));
    QCOMPARE(files[0].MD5, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(files[0].FileSize, QStringLiteral("3"));
    QCOMPARE(fx.Sim->Requests(ListPath)[0].Query, QStringLiteral("updatepath=ToolUpdateFile"));
    QVERIFY(fx.Boxes.Calls().isEmpty());
    // A served main program is published in the version it carries.
    QVERIFY(!ToolVersionNewer(form));
    fx.WriteLocalTool("1.0.0.1");
    fx.Sim->SetUpdateFile(QStringLiteral("VantrelTool"), "VantrelFileVersion=1.0.0.2");
    QVERIFY(ToolVersionNewer(form));
    QCOMPARE(fx.Boxes.Texts(), QStringList{QStringLiteral("当前版本已是最新版，无须更新！")});
}

void TestUpdater::refusedListLeavesTheRows_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("list of the wrong kind")
        << QByteArray(R"({"success":true,"data":{"filename":"a.dll"}})") << QStringLiteral("获取更新文件失败！");
    // An outside text is shown only in a readable part.
    const QString longMsg = QString(1024 * 1024, u'长');
    QTest::newRow("megabyte msg") << "{\"success\":false,\"msg\":\"" + longMsg.toUtf8() + "\"}"
                                  << longMsg.left(500) + QChar(0x2026);
}

void TestUpdater::refusedListLeavesTheRows()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    fx.WriteLocalTool("1.0.0.1");
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "a.dll"}})));
    UpdaterWindow form(nullptr, OwnChildren());
    QVERIFY(CheckForUpdates(form));
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QCOMPARE(list->topLevelItemCount(), 1);

    fx.Sim->SetReply(ListPath, JsonReply(body));
    QVERIFY(CheckForUpdates(form));
    QCOMPARE(fx.Boxes.Texts(), QStringList{message});
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("a.dll"));
}

void TestUpdater::fullUpdate_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("no restart") << MessageAnswer::No;
    QTest::newRow("restart") << MessageAnswer::Yes;
}

void TestUpdater::fullUpdate()
{
    QFETCH(MessageAnswer, answer);
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    fx.Boxes.SetAnswer(answer);
    fx.WriteLocalTool("1.0.0.1");
    WriteFile(fx.Path(QStringLiteral("VantrelToolUpdate")), "running updater");
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    const QByteArray text = "中文内容";
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "VantrelTool", "0"},
                                                 {"文件夹", "plugins/empty"},
                                                 {"文件", "VantrelToolUpdate"},
                                                 {"文件", "./VantrelToolUpdate"},
                                                 {"文件", "%56antrelToolUpdate"},
                                                 {"文件", "%E5%AD%90%E7%9B%AE%E5%BD%95/a+b.txt", Md5Of(text).toUpper()},
                                                 {"文件", "old.txt", ""}})));
    WriteFile(fx.Path(QStringLiteral("old.txt")), "old");
    fx.Sim->SetUpdateFile(QStringLiteral("old.txt"), "new");
    // The new main program only leaves a mark that it was started.
    fx.Sim->SetUpdateFile(QStringLiteral("VantrelTool"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    fx.Sim->SetReply(QStringLiteral("updateserver/ToolUpdateFile/子目录/a+b.txt"), FileReply(text));

    UpdaterWindow form(nullptr, OwnChildren());
    QSignalSpy done(&form, &UpdaterWindow::entryCompleted);
    QVERIFY(CheckForUpdates(form));
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(list->topLevelItem(3)->text(0), QStringLiteral("4"));
    QCOMPARE(list->topLevelItem(3)->text(5), QStringLiteral("待更新"));

    form.actRunUpdateExecute();
    // The downloads run in their own thread: the window answers meanwhile.
    QVERIFY(!form.Ended());
    QTRY_VERIFY2_WITH_TIMEOUT(
        fx.Boxes.Texts().contains(RestartQuestion),
        qPrintable(QStringLiteral("done %1, boxes %2").arg(done.count()).arg(fx.Boxes.Texts().join(u'|'))), 15000);
    QCOMPARE(done.count(), 4);
    QCOMPARE(form.UpdatedCount(), 4);
    QVERIFY(form.Ended());
    QCOMPARE(fx.Boxes.Texts(), QStringList{RestartQuestion});
    QCOMPARE(fx.Boxes.Calls()[0].Icon, MessageIcon::Information);
    QCOMPARE(fx.Boxes.Calls()[0].Buttons, MessageButtons::YesNo);
    QCOMPARE(StatusTexts(list), QStringList(4, QStringLiteral("更新完成")));
    QCOMPARE(ReadFile(fx.Path(QStringLiteral("old.txt"))), QByteArray("new"));
    // Nothing of the run is left behind but the files put in place.
    QStringList left = QDir(fx.Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeOne(QStringLiteral("started"));
    left.removeOne(LockName); // held until the updater ends
    left.sort();
    QCOMPARE(left, QStringList({"VantrelTool", "VantrelToolUpdate", "old.txt", "plugins", "子目录"}));

    QVERIFY(QFileInfo(fx.Path(QStringLiteral("VantrelTool"))).isExecutable());
    QVERIFY(QFileInfo(fx.Path(QStringLiteral("plugins/empty"))).isDir());
    QCOMPARE(ReadFile(fx.Path(QStringLiteral("子目录/a b.txt"))), QByteArray("中文内容"));
    QCOMPARE(ReadFile(fx.Path(QStringLiteral("VantrelToolUpdate"))), QByteArray("running updater"));
    const QList<SimRequest> gets = fx.Sim->Requests();
    QVERIFY(std::none_of(gets.cbegin(), gets.cend(),
                         [](const SimRequest &r) { return r.Path.endsWith(QStringLiteral("VantrelToolUpdate")); }));
    if (answer == MessageAnswer::Yes)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fx.Path(QStringLiteral("started"))), 5000);
    else {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(fx.Path(QStringLiteral("started"))));
    }
}

void TestUpdater::unsafeOrFailedEntries_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<SimReply>("served");
    QTest::addColumn<QString>("reason"); // the start of the reason

    const QString file = QStringLiteral("文件");
    const QString refused = QStringLiteral("文件名不可用");
    const QString failed = QStringLiteral("下载失败");
    const SimReply good = FileReply("server contents");
    QTest::newRow("parent folder") << QStringLiteral("../outside.txt") << file << QString() << good << refused;
    QTest::newRow("encoded parent folder")
        << QStringLiteral("sub/%2E%2E/%2E%2E/outside.txt") << file << QString() << good << refused;
    QTest::newRow("folder outside") << QStringLiteral("..%5Cnewdir") << QStringLiteral("文件夹") << QString() << good
                                    << refused;
    QTest::newRow("empty file name") << QString() << file << QString() << good << refused;
    QTest::newRow("empty folder name") << QString() << QStringLiteral("文件夹") << QString() << good << refused;
    QTest::newRow("NUL in the name") << QStringLiteral("x%00y") << file << QString() << good << refused;
    QTest::newRow("the updater itself") << QStringLiteral("./VantrelToolUpdate") << file << QString() << good
                                        << refused;
    QTest::newRow("HTTP 500") << QStringLiteral("data.bin") << file << QString() << FileReply("error", 500) << failed;
    QTest::newRow("wrong MD5") << QStringLiteral("data.bin") << file << Md5Of("other contents") << good
                               << QStringLiteral("MD5校验不一致");
    SimReply cut = good;
    cut.CutAfter = 6;
    QTest::newRow("cut download") << QStringLiteral("data.bin") << file << QString() << cut << failed;
    SimReply trickle = good;
    trickle.TrickleMs = 200;
    QTest::newRow("download that does not keep moving")
        << QStringLiteral("data.bin") << file << QString() << trickle << failed;
    QTest::newRow("right MD5") << QStringLiteral("data.bin") << file << Md5Of("server contents") << good << QString();
    QTest::newRow("MD5 0 is not checked")
        << QStringLiteral("data.bin") << file << QStringLiteral("0") << good << QString();
}

void TestUpdater::unsafeOrFailedEntries()
{
    QFETCH(QString, fileName);
    QFETCH(QString, fileType);
    QFETCH(QString, md5);
    QFETCH(SimReply, served);
    QFETCH(QString, reason);

    QTemporaryDir outer;
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    // The program folder sits one level down, so "../" points at a folder of the test's own.
    const QString folder = outer.filePath(QStringLiteral("program"));
    const QString staging = outer.filePath(QStringLiteral("staging"));
    QDir().mkpath(folder);
    QDir().mkpath(staging);
    OverrideProgramFolder(folder);
    // The client drops "../" from the address itself, so the path it ends up asking for is served as well: only
    // the folder check may keep the file out.
    const QString path = QStringLiteral("updateserver/ToolUpdateFile/") + QUrl::fromPercentEncoding(fileName.toUtf8());
    for (const QString &servedPath : {path, QDir::cleanPath(path)})
        fx.Sim->SetReply(servedPath, served);

    UpdateDownloader thread;
    thread.m_url = fx.Sim->BaseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/");
    thread.m_downToPath = folder;
    const QString stagedPath = staging + QStringLiteral("/file-0");
    const QString got = thread.DownloadFile({fileType, fileName, md5, QString()}, stagedPath);
    QVERIFY2(reason.isEmpty() ? got.isEmpty() : got.startsWith(reason), qPrintable(got));
    if (reason.isEmpty())
        QCOMPARE(ReadFile(stagedPath), QByteArray("server contents"));
    // Whatever the entry, the program folder and its parent are never written: a download waits in staging.
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"program", "staging"}));
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestUpdater::failedRunLeavesTheFolderAsItWas_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("secondMd5");
    QTest::addColumn<SimReply>("secondReply");
    QTest::addColumn<bool>("mainProgramRunning");

    const QString name = QStringLiteral("b.dat");
    SimReply good = FileReply("new b");
    QTest::newRow("HTTP 500") << name << QString() << FileReply("error", 500) << true;
    QTest::newRow("wrong MD5") << name << Md5Of("another b") << good << true;
    SimReply cut = good;
    cut.CutAfter = 2;
    QTest::newRow("cut download") << name << Md5Of("new b") << cut << true;
    QTest::newRow("name leaving the folder") << QStringLiteral("../b.dat") << QString() << good << true;
    QTest::newRow("main program not running") << name << QString() << FileReply("error", 404) << false;
}

void TestUpdater::failedRunLeavesTheFolderAsItWas()
{
    QFETCH(QString, secondName);
    QFETCH(QString, secondMd5);
    QFETCH(SimReply, secondReply);
    QFETCH(bool, mainProgramRunning);

    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    QTemporaryDir marks;
    const QString folder = MakeProgramFolder(marks);
    WriteFile(folder + QStringLiteral("/a.dat"), "old a");
    WriteFile(folder + QStringLiteral("/b.dat"), "old b");
    const QMap<QString, QByteArray> before = FolderContents(folder);
    QProcess running;
    if (mainProgramRunning)
        QVERIFY(StartRunningMainProgram(marks, running));

    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    fx.Sim->SetReply(
        ListPath,
        JsonReply(ListOf({{"文件", "a.dat", Md5Of("new a")}, {"文件", secondName, secondMd5}, {"文件", "c.dat"}})));
    fx.Sim->SetUpdateFile(QStringLiteral("a.dat"), "new a");
    fx.Sim->SetReply(QStringLiteral("updateserver/ToolUpdateFile/") + QUrl::fromPercentEncoding(secondName.toUtf8()),
                     secondReply);
    fx.Sim->SetUpdateFile(QStringLiteral("c.dat"), "new c");

    UpdaterWindow form(nullptr, OwnChildren());
    QVERIFY(CheckForUpdates(form));
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QCOMPARE(list->topLevelItemCount(), 3);
    form.actRunUpdateExecute();
    QTRY_COMPARE_WITH_TIMEOUT(fx.Boxes.Calls().size(), 1, 15000);
    const MessageBoxCall &box = fx.Boxes.Calls().at(0);
    QVERIFY2(box.Text.startsWith(QStringLiteral("更新失败，程序保持原样，未作任何更改！\n") + secondName + u'：'),
             qPrintable(box.Text));
    QCOMPARE(box.Caption, Caption);
    QCOMPARE(box.Icon, MessageIcon::Error);
    QVERIFY(!form.Ended());

    // The failed row says so; nothing was put in place, so no row counts as updated.
    QCOMPARE(StatusTexts(list), QStringList({"待更新", "更新失败", "待更新"}));
    QVERIFY(!list->topLevelItem(1)->toolTip(5).isEmpty());
    QCOMPARE(FolderContents(folder), before);
    QVERIFY(!QFileInfo::exists(marks.filePath(QStringLiteral("b.dat"))));
    QVERIFY(fx.Sim->Requests(QStringLiteral("updateserver/ToolUpdateFile/c.dat")).isEmpty());
    if (mainProgramRunning) {
        QTRY_COMPARE(running.state(), QProcess::NotRunning); // ended by the run
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marks.filePath(QStringLiteral("started"))), 5000);
    } else {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(marks.filePath(QStringLiteral("started"))));
    }
    // The run is over: the list can be checked and run again.
    QVERIFY(form.actRunUpdate->isEnabled());
    QVERIFY(form.actCheckUpdate->isEnabled());
}

void TestUpdater::failedPlacingUndoesTheFilesPlaced()
{
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    fx.WriteLocalTool("1.0.0.1");
    WriteFile(fx.Path(QStringLiteral("a.dat")), "old a");
    WriteFile(fx.Path(QStringLiteral("sub/kept.txt")), "kept");
    const QMap<QString, QByteArray> before = FolderContents(fx.Folder.path());
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    // Every download is complete, but the last file cannot take the place of a folder: the files put in
    // place before it go back to what they were.
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "a.dat"}, {"文件", "new/b.dat"}, {"文件", "sub"}})));
    fx.Sim->SetUpdateFile(QStringLiteral("a.dat"), "new a");
    fx.Sim->SetReply(QStringLiteral("updateserver/ToolUpdateFile/new/b.dat"), FileReply("new b"));
    fx.Sim->SetUpdateFile(QStringLiteral("sub"), "a file");
    UpdaterWindow form(nullptr, OwnChildren());
    QVERIFY(CheckForUpdates(form));
    form.actRunUpdateExecute();
    QTRY_COMPARE_WITH_TIMEOUT(fx.Boxes.Calls().size(), 1, 15000);
    QVERIFY2(fx.Boxes.Texts().at(0).startsWith(QStringLiteral("更新失败，程序保持原样，未作任何更改！\n无法替换文件")),
             qPrintable(fx.Boxes.Texts().at(0)));
    QCOMPARE(FolderContents(fx.Folder.path()), before);
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QCOMPARE(StatusTexts(list), QStringList(3, QStringLiteral("待更新")));
}

void TestUpdater::killedReplacementIsFinishedOrUndoneAtNextStart_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("allNew");
    QTest::newRow("between the renames of the first file") << QByteArray("aside") << 0 << false;
    QTest::newRow("between the renames of the last file") << QByteArray("aside") << 2 << false;
    QTest::newRow("all in place, not yet noted") << QByteArray("placed") << -1 << false;
    QTest::newRow("noted as in place") << QByteArray("noted") << -1 << true;
}

void TestUpdater::killedReplacementIsFinishedOrUndoneAtNextStart()
{
    QFETCH(QByteArray, point);
    QFETCH(int, index);
    QFETCH(bool, allNew);
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    fx.WriteLocalTool("1.0.0.1");
    WriteFile(fx.Path(QStringLiteral("a.dat")), "old a");
    WriteFile(fx.Path(QStringLiteral("b.dat")), "old b");
    QDir().mkpath(fx.Path(QStringLiteral("empty")));
    const QMap<QString, QByteArray> before = FolderContents(fx.Folder.path());
    const QStringList targets{"a.dat", "empty/new/c.dat", "b.dat"};
    {
        UpdateStaging staging(fx.Folder.path());
        staging.KillPointForTests = [&](const char *at, qsizetype i) {
            if (point == at && i == index)
                throw TKilled();
        };
        QVERIFY(staging.IsValid());
        QList<StagedEntry> entries;
        for (int i = 0; i < targets.size(); ++i) {
            WriteFile(StagedFilePath(staging.Path(), i), "new " + targets[i].toUtf8());
            entries.append({fx.Path(targets[i]), StagedFilePath(staging.Path(), i)});
        }
        QVERIFY_THROWS_EXCEPTION(TKilled, staging.Commit(entries));
    }
    QCOMPARE(StagingFolders(fx.Folder.path()).size(), 1);
    if (index == 2) // the kill left no file at all where the last one was
        QVERIFY(!QFileInfo::exists(fx.Path(QStringLiteral("b.dat"))));

    // The next start, and a run whose downloads fail.
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "a.dat"}, {"文件", "b.dat"}})));
    fx.Sim->SetReply(QStringLiteral("updateserver/ToolUpdateFile/a.dat"), FileReply("error", 500));
    UpdaterWindow form(nullptr, OwnChildren());
    QVERIFY(CheckForUpdates(form));
    form.actRunUpdateExecute();
    QTRY_COMPARE_WITH_TIMEOUT(fx.Boxes.Calls().size(), 1, 15000);
    QVERIFY2(fx.Boxes.Texts().at(0).startsWith(QStringLiteral("更新失败，程序保持原样，未作任何更改！\na.dat：")),
             qPrintable(fx.Boxes.Texts().at(0)));
    if (allNew) {
        for (const QString &target : targets)
            QCOMPARE(ReadFile(fx.Path(target)), "new " + target.toUtf8());
    } else {
        QCOMPARE(FolderContents(fx.Folder.path()), before);
    }
    QVERIFY(StagingFolders(fx.Folder.path()).isEmpty());
}

void TestUpdater::killedUpdatersLockIsTakenOver()
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("VantrelToolUpdate"));
    QVERIFY(QFile::copy(QStringLiteral(UPDATER_EXE), copy));
    QProcess updater;
    updater.start(copy, QStringList());
    QVERIFY(updater.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath(LockName)), 10000);
    // An update may run for long: a lock is never taken from a running updater for its age.
    {
        QFile lock(folder.filePath(LockName));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QVERIFY(UpdaterLock(folder.path()).HeldElsewhere());
    updater.kill();
    QVERIFY(updater.waitForFinished());
    // Its lock file stays behind, but no program holds it any more.
    QVERIFY(QFileInfo::exists(folder.filePath(LockName)));
    QVERIFY(UpdaterLock(folder.path()).Held());
}

void TestUpdater::failedUndoKeepsTheOriginals()
{
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    fx.WriteLocalTool("1.0.0.1");
    WriteFile(fx.Path(QStringLiteral("sub/a.dat")), "old a");
    const QMap<QString, QByteArray> before = FolderContents(fx.Folder.path());
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "sub/a.dat"}})));
    fx.Sim->SetReply(QStringLiteral("updateserver/ToolUpdateFile/sub/a.dat"), FileReply("new a"));
    // While the old file is aside, something takes its name: neither the new file nor the old one can go back.
    const QString blocker = fx.Path(QStringLiteral("sub/a.dat/blocker"));
    auto form = std::make_unique<UpdaterWindow>(nullptr, OwnChildren());
    form->SetStagingKillPointForTests([&](const char *at, qsizetype) {
        if (qstrcmp(at, "aside") == 0)
            WriteFile(blocker, "x");
    });
    QVERIFY(CheckForUpdates(*form));
    form->actRunUpdateExecute();
    QTRY_COMPARE_WITH_TIMEOUT(fx.Boxes.Calls().size(), 1, 15000);
    const MessageBoxCall box = fx.Boxes.Calls().at(0);
    const QStringList kept = StagingFolders(fx.Folder.path());
    QCOMPARE(kept.size(), 1);
    QVERIFY2(box.Text.startsWith(
                 QStringLiteral("更新失败，且未能恢复原来的文件，程序文件夹可能不完整！\n原来的文件保存在“") +
                 fx.Path(kept[0]) + QStringLiteral("”中")),
             qPrintable(box.Text));
    QCOMPARE(box.Caption, Caption);
    QCOMPARE(box.Icon, MessageIcon::Error);
    QCOMPARE(ReadFile(fx.Path(kept[0] + QStringLiteral("/old-0"))), QByteArray("old a"));

    // No new run starts over the originals kept.
    fx.Boxes.Clear();
    form->actRunUpdateExecute();
    QCOMPARE(fx.Boxes.Calls().size(), 1);
    QVERIFY(fx.Boxes.Texts().at(0).startsWith(QStringLiteral("更新失败，且未能恢复原来的文件")));
    QCOMPARE(fx.Sim->Requests(QStringLiteral("updateserver/ToolUpdateFile/sub/a.dat")).size(), 1);
    form.reset();

    // Once the name is free again, the next start puts the original back.
    QVERIFY(QDir(fx.Path(QStringLiteral("sub/a.dat"))).removeRecursively());
    fx.Boxes.Clear();
    UpdaterWindow next(nullptr, OwnChildren());
    QVERIFY(fx.Boxes.Calls().isEmpty());
    QCOMPARE(FolderContents(fx.Folder.path()), before);
}

void TestUpdater::diskFullAtTheEndOfADownload()
{
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    // Small enough to stay in the file's buffer until the download ends: the disk fills as it is written out.
    fx.Sim->SetReply(QStringLiteral("updateserver/ToolUpdateFile/data.bin"), FileReply(QByteArray(10000, 'x')));
    UpdateDownloader thread;
    thread.m_url = fx.Sim->BaseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/");
    thread.m_downToPath = fx.Folder.path();
    QTemporaryDir staging;
    // The system refuses every byte of a file past 4 KB, as a full disk does.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString reason =
        thread.DownloadFile({QStringLiteral("文件"), QStringLiteral("data.bin"), QString(), QString()},
                            staging.filePath(QStringLiteral("file-0")));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY2(reason.startsWith(QStringLiteral("无法写入临时文件：")), qPrintable(reason));
}

void TestUpdater::secondUpdaterLeavesTheRunAlone()
{
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    // the held download outlasts a second updater's start, not a short time-out
    const ScopedEnvironment defaultTimeouts("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray());
    fx.WriteLocalTool("1.0.0.1");
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "a.dat"}})));
    THeldDownload held(fx.Sim.Sim(), QStringLiteral("updateserver/ToolUpdateFile/a.dat"), "new a");
    UpdaterWindow form(nullptr, OwnChildren());
    QVERIFY(CheckForUpdates(form));
    form.actRunUpdateExecute();
    QTRY_VERIFY(held.Started());
    const QStringList staging = StagingFolders(fx.Folder.path());
    QCOMPARE(staging.size(), 1);

    // Started by the dealer, it says so and ends.
    {
        UpdaterWindow second(nullptr, OwnChildren());
        QVERIFY(second.Ended());
        QVERIFY(!second.actRunUpdate->isEnabled());
        QCOMPARE(fx.Boxes.Texts(), QStringList{QStringLiteral("已有一个更新程序正在运行，请等待它完成！")});
        QCOMPARE(fx.Boxes.Calls().at(0).Caption, Caption);
        QCOMPARE(fx.Boxes.Calls().at(0).Icon, MessageIcon::Information);
    }
    // Started by the main program with "update", the real updater ends quietly: no box, no request.
    const QString copy = fx.Path(QStringLiteral("VantrelToolUpdate"));
    QVERIFY(QFile::copy(QStringLiteral(UPDATER_EXE), copy));
    QProcess second;
    second.start(copy, {QStringLiteral("update")});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(fx.Sim->Requests(VersionPath).size(), 1);
    QCOMPARE(StagingFolders(fx.Folder.path()), staging);

    // The first run goes on to its end.
    fx.Boxes.Clear();
    held.Release();
    QTRY_COMPARE_WITH_TIMEOUT(fx.Boxes.Texts(), QStringList{RestartQuestion}, 15000);
    QCOMPARE(ReadFile(fx.Path(QStringLiteral("a.dat"))), QByteArray("new a"));
    QVERIFY(StagingFolders(fx.Folder.path()).isEmpty());
}

void TestUpdater::closingDuringARunStartsTheMainProgram()
{
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    // the held download must not time out while the window closes
    const ScopedEnvironment defaultTimeouts("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray());
    QTemporaryDir marks;
    const QString folder = MakeProgramFolder(marks);
    WriteFile(folder + QStringLiteral("/a.dat"), "old a");
    const QMap<QString, QByteArray> before = FolderContents(folder);
    QProcess running;
    QVERIFY(StartRunningMainProgram(marks, running));
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "b.dat"}, {"文件", "a.dat"}})));
    fx.Sim->SetUpdateFile(QStringLiteral("b.dat"), "new b");
    THeldDownload held(fx.Sim.Sim(), QStringLiteral("updateserver/ToolUpdateFile/a.dat"), "new a");
    UpdaterWindow form(nullptr, OwnChildren());
    QVERIFY(CheckForUpdates(form));
    form.actRunUpdateExecute();
    QTRY_VERIFY(held.Started());
    QTRY_COMPARE(running.state(), QProcess::NotRunning); // ended by the run

    form.close();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marks.filePath(QStringLiteral("started"))), 5000);
    QCOMPARE(FolderContents(folder), before);
    QVERIFY(fx.Boxes.Calls().isEmpty());
}

void TestUpdater::windowAnswersWhileDownloading()
{
    TUpdaterFixture fx;
    QVERIFY(fx.Sim.Started());
    fx.WriteLocalTool("1.0.0.1");
    fx.Sim->SetReply(VersionPath, JsonReply(Published("1.0.0.2")));
    fx.Sim->SetReply(ListPath, JsonReply(ListOf({{"文件", "slow.dat"}})));
    SimReply slow = FileReply(QByteArray(100, 's'));
    slow.TrickleMs = 30; // too slow to keep moving: it fails after the stalled time, seconds from now
    fx.Sim->SetReply(QStringLiteral("updateserver/ToolUpdateFile/slow.dat"), slow);
    UpdaterWindow form(nullptr, OwnChildren());
    QVERIFY(CheckForUpdates(form));

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    form.actRunUpdateExecute();
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QTRY_COMPARE(list->topLevelItem(0)->text(5), QStringLiteral("正在更新"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.Boxes.Calls().size(), 1, 15000);
    QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
    QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("更新失败"));
    QVERIFY(!QFile::exists(fx.Path(QStringLiteral("slow.dat"))));
}

void TestUpdater::currentRowStaysReadable_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::newRow("window active") << true;
    // A run's messages come up over the window while the row being downloaded is the current one.
    QTest::newRow("message over the window") << false;
}

void TestUpdater::currentRowStaysReadable()
{
    QFETCH(bool, windowActive);
    TUpdaterFixture fx;
    UpdaterWindow form(nullptr, OwnChildren());
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QVERIFY(list);
    for (const QString &name : {QStringLiteral("VantrelTool"), QStringLiteral("readme.txt")})
        new QTreeWidgetItem(list, {QStringLiteral("1"), name, QStringLiteral("文件"), QString(48, u'a'),
                                   QStringLiteral("13"), QStringLiteral("正在更新")});
    list->setCurrentItem(list->topLevelItem(1));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget other;
    if (!windowActive) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
    }

    // The current row is drawn in the selection's colours: its text must not vanish into the list's base.
    const QRect row = list->visualItemRect(list->topLevelItem(1)).adjusted(2, 2, -2, -2);
    const QImage image = list->viewport()->grab(row).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const QPalette::ColorGroup group = windowActive ? QPalette::Active : QPalette::Inactive;
    const QColor text = list->palette().color(group, QPalette::HighlightedText);
    QVERIFY2(QColor(background) != text, qPrintable(QColor(background).name()));
    QCOMPARE(QColor(background), list->palette().color(group, QPalette::Highlight));
}

void TestUpdater::killTaskEndsOnlyTheMainProgram()
{
    QTemporaryDir folder;
    const QString sleep = QStringLiteral("/bin/sleep");
    const QStringList names{QStringLiteral("VantrelTool"), QStringLiteral("lower/vantreltool"),
                            QStringLiteral("VantrelToolX"), QStringLiteral("VantrelToolUpdate")};
    QList<QProcess *> processes;
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(QFile::copy(sleep, path));
        auto *process = new QProcess(this);
        process->start(path, {QStringLiteral("60")});
        QVERIFY(process->waitForStarted());
        processes << process;
    }
    QTest::qWait(100);

    QVERIFY(KillTask(QStringLiteral("VantrelTool"), OwnChildren()));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(processes[i]->waitForFinished(5000));
        QCOMPARE(processes[i]->exitStatus(), QProcess::CrashExit);
    }
    for (int i = 2; i < processes.size(); ++i)
        QCOMPARE(processes[i]->state(), QProcess::Running);
    QVERIFY(!KillTask(QStringLiteral("NoSuchProgram"), OwnChildren()));
    for (QProcess *process : processes) {
        process->kill();
        process->waitForFinished();
    }
}

void TestUpdater::killTaskRule_data()
{
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<bool>("killed");
    const QString name = QStringLiteral("VantrelTool");
    const QString path = QStringLiteral("/opt/vantrel/VantrelTool");
    const qint64 me = 1000;
    QTest::newRow("mine") << name << path << me << true;
    QTest::newRow("mine, other letter case") << QStringLiteral("vantreltool") << path << me << true;
    QTest::newRow("mine, by its reported path") << QStringLiteral("x") << QStringLiteral("VANTRELTOOL") << me << true;
    QTest::newRow("another user's") << name << path << qint64(1001) << false;
    QTest::newRow("the administrator's") << name << path << qint64(0) << false;
    QTest::newRow("user unknown") << name << path << qint64(-1) << false;
    QTest::newRow("another program of mine") << QStringLiteral("VantrelToolUpdate") << path + u'X' << me << false;
}

void TestUpdater::killTaskRule()
{
    QFETCH(QString, exeName);
    QFETCH(QString, exePath);
    QFETCH(qint64, userId);
    QFETCH(bool, killed);
    ProcessEntry process;
    process.Pid = 4242;
    process.ExeName = exeName;
    process.ExePath = exePath;
    process.UserId = userId;
    QCOMPARE(IsTaskToKill(process, QStringLiteral("VantrelTool"), 1000), killed);
    // The processes listed carry their user: those this test started are its own.
    const QList<ProcessEntry> own = ProcessList(OwnChildren());
    QVERIFY(
        std::all_of(own.cbegin(), own.cend(), [](const ProcessEntry &p) { return p.UserId == qint64(::getuid()); }));
}

void TestUpdater::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("update");
    QTest::newRow("none") << QStringList{"VantrelToolUpdate"} << false;
    QTest::newRow("update") << QStringList{"VantrelToolUpdate", "update"} << true;
    QTest::newRow("any case, more ignored") << QStringList{"VantrelToolUpdate", "UpDaTe", "x"} << true;
    QTest::newRow("update second") << QStringList{"VantrelToolUpdate", "x", "update"} << false;
    QTest::newRow("longer word") << QStringList{"VantrelToolUpdate", "updates"} << false;
}

void TestUpdater::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, update);
    QCOMPARE(IsUpdateArgument(arguments), update);
    // The base address keeps exactly one final "/".
    QCOMPARE(FormatUrl(QStringLiteral("https://a//")), QStringLiteral("https://a/"));
    QCOMPARE(FormatUrl(QStringLiteral("https://a/")), QStringLiteral("https://a/"));
    QCOMPARE(FormatUrl(QStringLiteral("https://a")), QStringLiteral("https://a/"));
}

QTEST_MAIN(TestUpdater)
#include "test_updater.moc"
