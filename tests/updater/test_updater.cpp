/*
 * Drives the updater end to end against a local HTTP simulator: the version check, the published
 * file list, downloads into a staging folder, placing files in the program folder, finishing or
 * undoing a placement cut short, the lock that keeps a second updater out, and ending and
 * restarting the main program. Most tests build an UpdaterFixture, set the simulator's replies,
 * then construct an UpdaterWindow and wait on its asynchronous check and run through the helpers
 * below, which poll with QTest::qWaitFor. HeldDownload blocks one served path so a test can look
 * at, close or destroy the window while a run is under way. Every window and process search is
 * handed the test's own process id, so only processes the test itself started can be found or
 * stopped. Results are read back from recorded message boxes, the list widget's state column and
 * snapshots of the folder's contents.
 */
#include "tests/support/TestSupport.h"
#include "tests/updater/UpdaterTestKit.h"

#include "core/ProgramSettings.h"
#include "platform/base/ThreadLeftovers.h"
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
qint64 ownChildren()
{
    return QCoreApplication::applicationPid();
}

// Caption every warning and error box checked below is expected to carry.
const QString Caption = QStringLiteral("提示");
// Request paths of the version check and of the file list; the simulator records requests under
// these paths, so tests count them and read their queries.
const QString VersionPath = QStringLiteral("baselist/checkQelShareUpdateVersion");
const QString ListPath = QStringLiteral("baselist/getQelShareUpdateFiles");
// The question a successful run ends with; tests wait for it as the sign that a run finished
// without failure.
const QString RestartQuestion = QStringLiteral("更新成功，是否重新打开岫岚云工具？");

QByteArray published(const char *version)
{
    return QByteArray(R"({"success":true,"msg":"","data":{"result":"1","version":")") + version + "\"}}";
}

// Lower-case hex MD5 of the content, the form the tests put into list entries; fullUpdate passes
// one upper-cased to check that letter case is not held against a match.
QString md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Reads column 5, the state column, of each top-level row in order, so a run's progress compares
// as a single list such as done, done, under way.
QStringList statusTexts(const QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(5);
    return texts;
}

// A downloadable file reply; the status can be set to make the download itself fail, as the HTTP
// 500 and 404 rows do.
SimReply fileReply(const QByteArray &content, int status = 200)
{
    SimReply reply;
    reply.status = status;
    reply.body = content;
    reply.contentType = "application/octet-stream";
    return reply;
}

// Holds the download of one path until released (at the latest after 20 s), so a test can act while a run is
// under way.
class HeldDownload
{
  public:
    // The handler runs on the simulator's serving thread: it signals the start, then blocks that
    // request until release or for at most 20 s, and only then answers. The lambda holds the state
    // through the shared_ptr, so the semaphores stay alive while the simulator keeps the handler,
    // even after this object is gone.
    HeldDownload(PlatformSim &sim, const QString &path, const QByteArray &content) : m_state(new HeldState)
    {
        sim.setHandler(path, [state = m_state, content](const SimRequest &) {
            state->started.release();
            state->released.tryAcquire(1, 20000);
            return fileReply(content);
        });
    }
    // Releasing on destruction keeps a test that stops early from leaving the serving thread
    // blocked for the full 20 s.
    ~HeldDownload() { release(); }
    // started is released once per request and never acquired, so any request made so far keeps
    // this true.
    bool started() const { return m_state->started.available() > 0; }
    void release()
    {
        // std::exchange lets only the first call release: a later call, such as the destructor's
        // after an explicit release, adds no extra permit that a second request to the same path
        // would take without waiting.
        if (!std::exchange(m_released, true))
            m_state->released.release();
    }

  private:
    struct HeldState {
        QSemaphore started;
        QSemaphore released;
    };
    std::shared_ptr<HeldState> m_state;
    bool m_released = false;
};

// A program folder of its own, a simulator and recorded message boxes for one test.
struct UpdaterFixture {
    // Declared first so it exists when the constructor points the program folder at it; members
    // are destroyed in reverse order, so the folder goes last.
    QTemporaryDir folder;
    SimSession sim;
    // Boxes are recorded, not shown, and answered No unless a test sets another answer, so a run's
    // restart question starts nothing by default.
    MessageBoxRecorder boxes{MessageAnswer::No};
    ShortHttpTimeouts timeouts;

    UpdaterFixture() { overrideProgramFolder(folder.path()); }
    // Undone on destruction so the override does not reach into the next test.
    ~UpdaterFixture() { overrideProgramFolder(QString()); }
    QString path(const QString &name) const { return folder.filePath(name); }
    // The local main program, carrying its version the way the built programs do.
    void writeLocalTool(const QByteArray &version)
    {
        writeFile(path(QStringLiteral("VantrelTool")), "prefix VantrelFileVersion=" + version + " rest");
    }
};

// The folder "program" in marks as the program folder, with a main program that leaves the mark "started" in
// marks when it is started again.
QString makeProgramFolder(const QTemporaryDir &marks)
{
    const QString folder = marks.filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    overrideProgramFolder(folder);
    writeFile(folder + QStringLiteral("/VantrelTool"),
              "#!/bin/sh\ntouch \"$(dirname \"$0\")/../started\"\n# VantrelFileVersion=1.0.0.1\n");
    // Made executable so that the restart after a run can start it.
    markExecutable(folder + QStringLiteral("/VantrelTool"));
    return folder;
}

// A copy of a program running under the main program's name, for a run to end.
bool startRunningMainProgram(const QTemporaryDir &marks, QProcess &running)
{
    // A copy of /bin/sleep named VantrelTool, placed in marks/bin rather than in the program
    // folder, so a run can find it by its name alone; sleeping 60 s, it is still running when the
    // run comes to end it.
    const QString copy = marks.filePath(QStringLiteral("bin/VantrelTool"));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (!QFile::copy(QStringLiteral("/bin/sleep"), copy))
        return false;
    running.start(copy, {QStringLiteral("60")});
    return running.waitForStarted();
}

// The window's check, waited for: its requests run off the GUI thread while the window takes no input.
bool checkForUpdates(UpdaterWindow &form)
{
    form.checkForUpdates();
    // Returns false if the window is still busy after 20 s; callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return !BusyWindow::isBusy(&form); }, 20000);
}

bool toolVersionNewer(UpdaterWindow &form)
{
    // The answer comes through a callback; the optional tells "no answer yet" apart from false. A
    // timeout and a false answer both return false.
    std::optional<bool> newer;
    form.checkToolVersion([&](bool answer) { newer = answer; });
    return QTest::qWaitFor([&] { return newer.has_value(); }, 20000) && *newer;
}

PublishedFileList updateFilesOf(UpdaterWindow &form)
{
    std::optional<PublishedFileList> files;
    form.getUpdateFiles([&](const PublishedFileList &answer) { files = answer; });
    QTest::qWaitFor([&] { return files.has_value(); }, 20000);
    // On a timeout the empty list is returned, so the caller's size check fails rather than
    // reading an unanswered optional.
    return files.value_or(PublishedFileList());
}

} // namespace

// QtTest runs each private slot as a test in declaration order; a slot named X_data supplies the
// rows that X is run once for, read with QFETCH.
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
    void listShowsTheRun();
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
    void stagingFolderThatCannotBeMade();
    void diskFullAtTheEndOfADownload();
    void secondUpdaterLeavesTheRunAlone();
    void closingDuringARunStartsTheMainProgram();
    void endingARunDoesNotWaitForItsDownload_data();
    void endingARunDoesNotWaitForItsDownload();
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
    // looks only among its children (ownChildren).
}

void TestUpdater::versionCheck_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("localVersion"); // empty: no local main program
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("message");

    const QString failed = QStringLiteral("检测更新失败！");
    // The failure text of a failed request carries "\n\r" after it, unlike the parse failure in
    // the next row.
    QTest::newRow("request fails") << 500 << QByteArray("x") << QByteArray("1.0.0.1") << false << failed + "\n\r";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QByteArray("1.0.0.1") << false << failed;
    // A msg from the server takes the place of the general failure text.
    QTest::newRow("success false with msg") << 200 << QByteArray(R"({"success":false,"msg":"维护中"})")
                                            << QByteArray("1.0.0.1") << false << QStringLiteral("维护中");
    // data without result counts as a failure, not as "nothing published".
    QTest::newRow("no result") << 200 << QByteArray(R"({"success":true,"data":{}})") << QByteArray("1.0.0.1") << false
                               << failed;
    QTest::newRow("nothing published") << 200
                                       << QByteArray(R"({"success":true,"data":{"result":"0","version":"9.0.0.0"}})")
                                       << QByteArray("1.0.0.1") << false
                                       << QStringLiteral("当前版本已是最新版，无须更新！");
    // success as the string "true" and result as the number 1 get past those two checks: the row
    // expects the missing-version message, not the general failure.
    QTest::newRow("no version") << 200 << QByteArray(R"({"success":"true","data":{"result":1}})")
                                << QByteArray("1.0.0.1") << false
                                << QStringLiteral("无法获取服务器版本状态，本次不能更新！");
    QTest::newRow("no local program") << 200 << published("1.0.0.2") << QByteArray() << false
                                      << QStringLiteral("无法获取本地程序版本号，本次不能更新！");
    // Equal versions answer false without showing any box.
    QTest::newRow("equal") << 200 << published("1.0.0.1") << QByteArray("1.0.0.1") << false << QString();
    QTest::newRow("newer") << 200 << published("1.0.0.10") << QByteArray("1.0.0.9") << true << QString();
}

void TestUpdater::versionCheck()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, localVersion);
    QFETCH(bool, newer);
    QFETCH(QString, message);

    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // An empty localVersion leaves the folder without a main program, for the "no local program"
    // row.
    if (!localVersion.isEmpty())
        fx.writeLocalTool(localVersion);
    fx.sim->setReply(VersionPath, jsonReply(body, status));
    UpdaterWindow form(nullptr, ownChildren());
    QCOMPARE(toolVersionNewer(form), newer);
    // Whatever the row, the check must not leave an override cursor behind.
    QVERIFY(!QApplication::overrideCursor());

    const QList<SimRequest> requests = fx.sim->requests(VersionPath);
    // Exactly one request, asking for the tool version by its query.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].query, QStringLiteral("updatetype=toolVersion"));
    // An empty message stands for no box at all; otherwise the one box must be that text, as a
    // warning with the common caption.
    QCOMPARE(fx.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(fx.boxes.calls()[0].caption, Caption);
        QCOMPARE(fx.boxes.calls()[0].icon, MessageIcon::Warning);
    }
}

void TestUpdater::simulatorListsItsUpdateFiles()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // The updater itself is served but left out of the list: two files served, one entry listed.
    fx.sim->setUpdateFile(QStringLiteral("VantrelToolUpdate"), "new updater");
    fx.sim->setUpdateFile(QStringLiteral("说明 1.txt"), "abc");
    UpdaterWindow form(nullptr, ownChildren());
    const PublishedFileList files = updateFilesOf(form);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].fileType, QStringLiteral("文件"));
    // The name comes back percent-encoded as UTF-8, with the space as %20.
    QCOMPARE(files[0].fileName, QStringLiteral("%E8%AF%B4%E6%98%8E%201.txt"));
    // Digest and size, the latter as text, are those of the three bytes served.
    QCOMPARE(files[0].md5, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(files[0].fileSize, QStringLiteral("3"));
    QCOMPARE(fx.sim->requests(ListPath)[0].query, QStringLiteral("updatepath=ToolUpdateFile"));
    QVERIFY(fx.boxes.calls().isEmpty());
    // A served main program is published in the version it carries.
    QVERIFY(!toolVersionNewer(form));
    fx.writeLocalTool("1.0.0.1");
    fx.sim->setUpdateFile(QStringLiteral("VantrelTool"), "VantrelFileVersion=1.0.0.2");
    QVERIFY(toolVersionNewer(form));
    QCOMPARE(fx.boxes.texts(), QStringList{QStringLiteral("当前版本已是最新版，无须更新！")});
}

void TestUpdater::refusedListLeavesTheRows_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // data is an object rather than a list of entries, so the list is refused.
    QTest::newRow("list of the wrong kind")
        << QByteArray(R"({"success":true,"data":{"filename":"a.dll"}})") << QStringLiteral("获取更新文件失败！");
    // An outside text is shown only in a readable part.
    const QString longMsg = QString(1024 * 1024, u'长');
    // A million-character msg comes back as its first 500 characters plus an ellipsis, U+2026.
    QTest::newRow("megabyte msg") << "{\"success\":false,\"msg\":\"" + longMsg.toUtf8() + "\"}"
                                  << longMsg.left(500) + QChar(0x2026);
}

void TestUpdater::refusedListLeavesTheRows()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    fx.writeLocalTool("1.0.0.1");
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "a.dll"}})));
    UpdaterWindow form(nullptr, ownChildren());
    // The first check gets a good list and fills one row.
    QVERIFY(checkForUpdates(form));
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QCOMPARE(list->topLevelItemCount(), 1);

    // The second check gets the refused list: its box is shown and the row from the first check
    // stays, with a.dat in the name column.
    fx.sim->setReply(ListPath, jsonReply(body));
    QVERIFY(checkForUpdates(form));
    QCOMPARE(fx.boxes.texts(), QStringList{message});
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("a.dll"));
}

// What the list shows of each entry (its number, name, type, MD5, size and state) and where a run stands:
// the entries done, the one under way as the current row, those still waiting.
void TestUpdater::listShowsTheRun()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // the held download must not time out while the test looks at the list
    const ScopedEnvironment defaultTimeouts("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray());
    fx.writeLocalTool("1.0.0.1");
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    const QString md5 = md5Of("new a");
    // Only a.dat carries an MD5; the other entries show the "m" and size "1" that the row table
    // below expects.
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "a.dat", md5}, {"文件夹", "plugins"}, {"文件", "b.dat"}})));
    fx.sim->setUpdateFile(QStringLiteral("a.dat"), "new a");
    // b.dat is the last entry and its download is held, so the run stops on the third row while
    // the test reads the list.
    HeldDownload held(fx.sim.sim(), QStringLiteral("updateserver/ToolUpdateFile/b.dat"), "new b");
    UpdaterWindow form(nullptr, ownChildren());
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QVERIFY(checkForUpdates(form));

    // Expected columns per row: number from 1, name, type, MD5, size, state; every row waits
    // before the run.
    const QList<QStringList> rows{{"1", "a.dat", "文件", md5, "1", "待更新"},
                                  {"2", "plugins", "文件夹", "m", "1", "待更新"},
                                  {"3", "b.dat", "文件", "m", "1", "待更新"}};
    const QStringList captions{"", "文件名称", "文件类型", "MD5值", "文件大小", "状态"};
    const QList<int> widths{30, 230, 70, 240, 200, 100};
    QCOMPARE(list->columnCount(), captions.size());
    QCOMPARE(list->topLevelItemCount(), rows.size());
    for (int column = 0; column < captions.size(); ++column) {
        QCOMPARE(list->headerItem()->text(column), captions[column]);
        QCOMPARE(list->columnWidth(column), widths[column]);
        // Columns from 3 on (MD5, size, state) are centred, in the header and in every row; the
        // first three are not. Only the AlignCenter bits are compared.
        const int alignment = column >= 3 ? int(Qt::AlignCenter) : 0;
        QCOMPARE(list->headerItem()->textAlignment(column) & int(Qt::AlignCenter), alignment);
        for (int row = 0; row < rows.size(); ++row) {
            QCOMPARE(list->topLevelItem(row)->text(column), rows[row][column]);
            QCOMPARE(list->topLevelItem(row)->textAlignment(column) & int(Qt::AlignCenter), alignment);
        }
    }

    form.installUpdates();
    QTRY_VERIFY(held.started());
    // The folder entry counts as done before b.dat starts, and the row being downloaded is the
    // current item.
    QTRY_COMPARE(statusTexts(list), QStringList({"更新完成", "更新完成", "正在更新"}));
    QCOMPARE(list->currentItem(), list->topLevelItem(2));
    // Both actions stay off during a run, so no second check or run can start over it.
    QVERIFY(!form.actCheckUpdate->isEnabled());
    QVERIFY(!form.actRunUpdate->isEnabled());
    QVERIFY(fx.boxes.calls().isEmpty());
    held.release();
    // Once released, the run ends with the restart question and no other box.
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.texts(), QStringList{RestartQuestion}, 15000);
    QCOMPARE(statusTexts(list), QStringList(3, QStringLiteral("更新完成")));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("plugins"));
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
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    fx.boxes.setAnswer(answer);
    fx.writeLocalTool("1.0.0.1");
    // A local updater file that must come through unchanged: the run neither downloads nor
    // replaces it.
    writeFile(fx.path(QStringLiteral("VantrelToolUpdate")), "running updater");
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    const QByteArray text = "中文内容";
    // Seven entries: VantrelTool with MD5 "0", which is not checked; a nested folder; the updater
    // under three spellings, plain, with "./" and with V percent-encoded as %56, all three left
    // out; a percent-encoded UTF-8 name with an upper-case MD5; old.txt with an empty MD5. Four
    // rows remain.
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "VantrelTool", "0"},
                                                 {"文件夹", "plugins/empty"},
                                                 {"文件", "VantrelToolUpdate"},
                                                 {"文件", "./VantrelToolUpdate"},
                                                 {"文件", "%56antrelToolUpdate"},
                                                 {"文件", "%E5%AD%90%E7%9B%AE%E5%BD%95/a+b.txt", md5Of(text).toUpper()},
                                                 {"文件", "old.txt", ""}})));
    writeFile(fx.path(QStringLiteral("old.txt")), "old");
    fx.sim->setUpdateFile(QStringLiteral("old.txt"), "new");
    // The new main program only leaves a mark that it was started.
    fx.sim->setUpdateFile(QStringLiteral("VantrelTool"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    // The request keeps "+" as sent, while the placed file is checked below as "a b.txt": the
    // target name is expected with "+" read as a space.
    fx.sim->setReply(QStringLiteral("updateserver/ToolUpdateFile/子目录/a+b.txt"), fileReply(text));

    UpdaterWindow form(nullptr, ownChildren());
    // Counts each completed entry, the folder entry included, so four for four rows.
    QSignalSpy done(&form, &UpdaterWindow::entryCompleted);
    QVERIFY(checkForUpdates(form));
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QCOMPARE(list->topLevelItemCount(), 4);
    // Row 3 is old.txt, the last entry kept, numbered "4" because numbers start at 1.
    QCOMPARE(list->topLevelItem(3)->text(0), QStringLiteral("4"));
    QCOMPARE(list->topLevelItem(3)->text(5), QStringLiteral("待更新"));

    form.installUpdates();
    // The downloads run in their own thread: the window answers meanwhile.
    QVERIFY(!form.ended());
    // On a timeout the message reports the entries completed and the boxes seen, telling a stalled
    // run from a failed one.
    QTRY_VERIFY2_WITH_TIMEOUT(
        fx.boxes.texts().contains(RestartQuestion),
        qPrintable(QStringLiteral("done %1, boxes %2").arg(done.count()).arg(fx.boxes.texts().join(u'|'))), 15000);
    QCOMPARE(done.count(), 4);
    QCOMPARE(form.updatedCount(), 4);
    QVERIFY(form.ended());
    QCOMPARE(fx.boxes.texts(), QStringList{RestartQuestion});
    QCOMPARE(fx.boxes.calls()[0].icon, MessageIcon::Information);
    QCOMPARE(fx.boxes.calls()[0].buttons, MessageButtons::YesNo);
    QCOMPARE(statusTexts(list), QStringList(4, QStringLiteral("更新完成")));
    QCOMPARE(readFile(fx.path(QStringLiteral("old.txt"))), QByteArray("new"));
    // Nothing of the run is left behind but the files put in place.
    QStringList left = QDir(fx.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeOne(QStringLiteral("started"));
    left.removeOne(LockName); // held until the updater ends
    left.sort();
    QCOMPARE(left, QStringList({"VantrelTool", "VantrelToolUpdate", "old.txt", "plugins", "子目录"}));

    // The placed main program is executable, so the restart below can run it.
    QVERIFY(QFileInfo(fx.path(QStringLiteral("VantrelTool"))).isExecutable());
    QVERIFY(QFileInfo(fx.path(QStringLiteral("plugins/empty"))).isDir());
    QCOMPARE(readFile(fx.path(QStringLiteral("子目录/a b.txt"))), QByteArray("中文内容"));
    // The local updater keeps its content, and no request went to any path ending in its name,
    // whatever spelling the list used.
    QCOMPARE(readFile(fx.path(QStringLiteral("VantrelToolUpdate"))), QByteArray("running updater"));
    const QList<SimRequest> gets = fx.sim->requests();
    QVERIFY(std::none_of(gets.cbegin(), gets.cend(),
                         [](const SimRequest &r) { return r.path.endsWith(QStringLiteral("VantrelToolUpdate")); }));
    // Yes starts the new main program, which touches "started" in the program folder; with No,
    // nothing may be started, checked after 300 ms.
    if (answer == MessageAnswer::Yes)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fx.path(QStringLiteral("started"))), 15000);
    else {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(fx.path(QStringLiteral("started"))));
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
    const SimReply good = fileReply("server contents");
    // Names that leave the folder are refused, whether written plainly or percent-encoded, and
    // also with a backslash (%5C) in a folder entry.
    QTest::newRow("parent folder") << QStringLiteral("../outside.txt") << file << QString() << good << refused;
    QTest::newRow("encoded parent folder")
        << QStringLiteral("sub/%2E%2E/%2E%2E/outside.txt") << file << QString() << good << refused;
    QTest::newRow("folder outside") << QStringLiteral("..%5Cnewdir") << QStringLiteral("文件夹") << QString() << good
                                    << refused;
    // Empty names, a NUL (%00) in the name and the updater itself are refused too.
    QTest::newRow("empty file name") << QString() << file << QString() << good << refused;
    QTest::newRow("empty folder name") << QString() << QStringLiteral("文件夹") << QString() << good << refused;
    QTest::newRow("NUL in the name") << QStringLiteral("x%00y") << file << QString() << good << refused;
    QTest::newRow("the updater itself") << QStringLiteral("./VantrelToolUpdate") << file << QString() << good
                                        << refused;
    // From here on the name is good and only the download or its check fails.
    QTest::newRow("HTTP 500") << QStringLiteral("data.bin") << file << QString() << fileReply("error", 500) << failed;
    QTest::newRow("wrong MD5") << QStringLiteral("data.bin") << file << md5Of("other contents") << good
                               << QStringLiteral("MD5校验不一致");
    SimReply cut = good;
    // The reply breaks off after 6 of the 15 bytes of "server contents".
    cut.cutAfter = 6;
    QTest::newRow("cut download") << QStringLiteral("data.bin") << file << QString() << cut << failed;
    SimReply trickle = good;
    // Trickled at 200 ms intervals, the download fails as one that stopped moving.
    trickle.trickleMs = 200;
    QTest::newRow("download that does not keep moving")
        << QStringLiteral("data.bin") << file << QString() << trickle << failed;
    // A matching MD5 and the MD5 "0" both succeed; the expected empty reason means success.
    QTest::newRow("right MD5") << QStringLiteral("data.bin") << file << md5Of("server contents") << good << QString();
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
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // The program folder sits one level down, so "../" points at a folder of the test's own.
    const QString folder = outer.filePath(QStringLiteral("program"));
    const QString staging = outer.filePath(QStringLiteral("staging"));
    QDir().mkpath(folder);
    QDir().mkpath(staging);
    overrideProgramFolder(folder);
    // The client drops "../" from the address itself, so the path it ends up asking for is served as well: only
    // the folder check may keep the file out.
    const QString path = QStringLiteral("updateserver/ToolUpdateFile/") + QUrl::fromPercentEncoding(fileName.toUtf8());
    for (const QString &servedPath : {path, QDir::cleanPath(path)})
        fx.sim->setReply(servedPath, served);

    // Constructed with the download base ending in "/", the program folder and empty further
    // arguments; downloadFile is called directly on the test thread, and no thread is started.
    UpdateDownloader thread(fx.sim->baseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/"), folder, QString(), {});
    const QString stagedPath = staging + QStringLiteral("/file-0");
    // Entry fields are type, name, MD5 and size; the result is empty on success or a reason
    // beginning with one of the row prefixes.
    const QString got = thread.downloadFile({fileType, fileName, md5, QString()}, stagedPath);
    QVERIFY2(reason.isEmpty() ? got.isEmpty() : got.startsWith(reason), qPrintable(got));
    if (reason.isEmpty())
        QCOMPARE(readFile(stagedPath), QByteArray("server contents"));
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
    SimReply good = fileReply("new b");
    // In every row but the last the main program is running, so each failure is also checked to
    // restart it.
    QTest::newRow("HTTP 500") << name << QString() << fileReply("error", 500) << true;
    QTest::newRow("wrong MD5") << name << md5Of("another b") << good << true;
    SimReply cut = good;
    cut.cutAfter = 2;
    QTest::newRow("cut download") << name << md5Of("new b") << cut << true;
    // "../b.dat" from the program folder would be marks/b.dat, checked absent below.
    QTest::newRow("name leaving the folder") << QStringLiteral("../b.dat") << QString() << good << true;
    // A 404 for b.dat with no main program running, so nothing may be started at the end.
    QTest::newRow("main program not running") << name << QString() << fileReply("error", 404) << false;
}

void TestUpdater::failedRunLeavesTheFolderAsItWas()
{
    QFETCH(QString, secondName);
    QFETCH(QString, secondMd5);
    QFETCH(SimReply, secondReply);
    QFETCH(bool, mainProgramRunning);

    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    QTemporaryDir marks;
    const QString folder = makeProgramFolder(marks);
    writeFile(folder + QStringLiteral("/a.dat"), "old a");
    writeFile(folder + QStringLiteral("/b.dat"), "old b");
    // Snapshot of file contents, compared after the run to prove nothing was placed.
    const QMap<QString, QByteArray> before = folderContents(folder);
    QProcess running;
    if (mainProgramRunning)
        QVERIFY(startRunningMainProgram(marks, running));

    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(
        ListPath,
        jsonReply(listOf({{"文件", "a.dat", md5Of("new a")}, {"文件", secondName, secondMd5}, {"文件", "c.dat"}})));
    fx.sim->setUpdateFile(QStringLiteral("a.dat"), "new a");
    // The reply is set at the percent-decoded path, the form the request arrives under.
    fx.sim->setReply(QStringLiteral("updateserver/ToolUpdateFile/") + QUrl::fromPercentEncoding(secondName.toUtf8()),
                     secondReply);
    fx.sim->setUpdateFile(QStringLiteral("c.dat"), "new c");

    UpdaterWindow form(nullptr, ownChildren());
    QVERIFY(checkForUpdates(form));
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QCOMPARE(list->topLevelItemCount(), 3);
    form.installUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.calls().size(), 1, 15000);
    const MessageBoxCall &box = fx.boxes.calls().at(0);
    // The text starts with the failure line, a newline, the failed entry's name as listed and a
    // full-width colon, then the reason.
    QVERIFY2(box.text.startsWith(QStringLiteral("更新失败，程序保持原样，未作任何更改！\n") + secondName + u'：'),
             qPrintable(box.text));
    QCOMPARE(box.caption, Caption);
    QCOMPARE(box.icon, MessageIcon::Error);
    // ended() stays false after a failed run: the window stays open for another check.
    QVERIFY(!form.ended());

    // The failed row says so; nothing was put in place, so no row counts as updated.
    QCOMPARE(statusTexts(list), QStringList({"待更新", "更新失败", "待更新"}));
    // The failed row shows the failed state with the reason as its tooltip; the rows before and
    // after stay waiting.
    QVERIFY(!list->topLevelItem(1)->toolTip(5).isEmpty());
    QCOMPARE(folderContents(folder), before);
    QVERIFY(!QFileInfo::exists(marks.filePath(QStringLiteral("b.dat"))));
    // c.dat is never requested, since the run stopped at b.dat.
    QVERIFY(fx.sim->requests(QStringLiteral("updateserver/ToolUpdateFile/c.dat")).isEmpty());
    if (mainProgramRunning) {
        // The run ended the main program and starts it again although the run failed.
        QTRY_COMPARE_WITH_TIMEOUT(running.state(), QProcess::NotRunning, 15000); // ended by the run
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marks.filePath(QStringLiteral("started"))), 15000);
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
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    fx.writeLocalTool("1.0.0.1");
    writeFile(fx.path(QStringLiteral("a.dat")), "old a");
    writeFile(fx.path(QStringLiteral("sub/kept.txt")), "kept");
    const QMap<QString, QByteArray> before = folderContents(fx.folder.path());
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    // Every download is complete, but the last file cannot take the place of a folder: the files put in
    // place before it go back to what they were.
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "a.dat"}, {"文件", "new/b.dat"}, {"文件", "sub"}})));
    // Every download succeeds; new/b.dat needs a folder that does not exist yet, and the snapshot
    // comparison shows nothing of it remains after the undo.
    fx.sim->setUpdateFile(QStringLiteral("a.dat"), "new a");
    fx.sim->setReply(QStringLiteral("updateserver/ToolUpdateFile/new/b.dat"), fileReply("new b"));
    fx.sim->setUpdateFile(QStringLiteral("sub"), "a file");
    UpdaterWindow form(nullptr, ownChildren());
    QVERIFY(checkForUpdates(form));
    form.installUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.calls().size(), 1, 15000);
    // The reason starts with the replace failure, not a download failure.
    QVERIFY2(fx.boxes.texts().at(0).startsWith(QStringLiteral("更新失败，程序保持原样，未作任何更改！\n无法替换文件")),
             qPrintable(fx.boxes.texts().at(0)));
    QCOMPARE(folderContents(fx.folder.path()), before);
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    // All three rows show waiting: nothing counts as updated after an undone placing.
    QCOMPARE(statusTexts(list), QStringList(3, QStringLiteral("待更新")));
}

void TestUpdater::killedReplacementIsFinishedOrUndoneAtNextStart_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("allNew");
    // point names the step in commit where the process is cut off; index the entry, or -1 for the
    // steps these rows give no entry; allNew whether the next start must finish the replacement
    // rather than undo it.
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
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    fx.writeLocalTool("1.0.0.1");
    writeFile(fx.path(QStringLiteral("a.dat")), "old a");
    writeFile(fx.path(QStringLiteral("b.dat")), "old b");
    QDir().mkpath(fx.path(QStringLiteral("empty")));
    const QMap<QString, QByteArray> before = folderContents(fx.folder.path());
    // empty/new/c.dat needs a new folder under an existing empty one; b.dat is the last entry.
    const QStringList targets{"a.dat", "empty/new/c.dat", "b.dat"};
    {
        UpdateStaging staging(fx.folder.path());
        // Throwing Killed at the chosen step stands for the process dying there: commit runs no
        // further, and whatever it had moved stays where it is.
        staging.killPointForTests = [&](const char *at, qsizetype i) {
            if (point == at && i == index)
                throw Killed();
        };
        QVERIFY(staging.isValid());
        QList<StagedEntry> entries;
        for (int i = 0; i < targets.size(); ++i) {
            // Each staged file holds "new " plus its target name, so finished targets can be told
            // from the originals.
            writeFile(stagedFilePath(staging.path(), i), "new " + targets[i].toUtf8());
            entries.append({fx.path(targets[i]), stagedFilePath(staging.path(), i)});
        }
        QVERIFY_THROWS_EXCEPTION(Killed, staging.commit(entries));
    }
    // The staging folder outlives the UpdateStaging object: one is left in the program folder
    // after the block.
    QCOMPARE(stagingFolders(fx.folder.path()).size(), 1);
    if (index == 2) // the kill left no file at all where the last one was
        QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("b.dat"))));

    // The next start, and a run whose downloads fail.
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "a.dat"}, {"文件", "b.dat"}})));
    fx.sim->setReply(QStringLiteral("updateserver/ToolUpdateFile/a.dat"), fileReply("error", 500));
    UpdaterWindow form(nullptr, ownChildren());
    QVERIFY(checkForUpdates(form));
    form.installUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.calls().size(), 1, 15000);
    QVERIFY2(fx.boxes.texts().at(0).startsWith(QStringLiteral("更新失败，程序保持原样，未作任何更改！\na.dat：")),
             qPrintable(fx.boxes.texts().at(0)));
    if (allNew) {
        for (const QString &target : targets)
            QCOMPARE(readFile(fx.path(target)), "new " + target.toUtf8());
    } else {
        QCOMPARE(folderContents(fx.folder.path()), before);
    }
    // Whether finished or undone, no staging folder remains.
    QVERIFY(stagingFolders(fx.folder.path()).isEmpty());
}

void TestUpdater::killedUpdatersLockIsTakenOver()
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("VantrelToolUpdate"));
    // The built updater, copied under its own name into an empty folder and started without
    // arguments.
    QVERIFY(QFile::copy(QStringLiteral(UPDATER_EXE), copy));
    QProcess updater;
    updater.start(copy, QStringList());
    QVERIFY(updater.waitForStarted());
    // The lock file appears once the updater runs; waited for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath(LockName)), 10000);
    // An update may run for long: a lock is never taken from a running updater for its age.
    {
        QFile lock(folder.filePath(LockName));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        // Backdated by an hour, as if the updater had run that long.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QVERIFY(UpdaterLock(folder.path()).heldElsewhere());
    updater.kill();
    QVERIFY(updater.waitForFinished());
    // Its lock file stays behind, but no program holds it any more.
    QVERIFY(QFileInfo::exists(folder.filePath(LockName)));
    // With its holder killed, the lock can be held here although the file is still present.
    QVERIFY(UpdaterLock(folder.path()).held());
}

void TestUpdater::failedUndoKeepsTheOriginals()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    fx.writeLocalTool("1.0.0.1");
    writeFile(fx.path(QStringLiteral("sub/a.dat")), "old a");
    const QMap<QString, QByteArray> before = folderContents(fx.folder.path());
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "sub/a.dat"}})));
    fx.sim->setReply(QStringLiteral("updateserver/ToolUpdateFile/sub/a.dat"), fileReply("new a"));
    // While the old file is aside, something takes its name: neither the new file nor the old one can go back.
    const QString blocker = fx.path(QStringLiteral("sub/a.dat/blocker"));
    auto form = std::make_unique<UpdaterWindow>(nullptr, ownChildren());
    // The hook runs at each "aside" step: writing blocker inside sub/a.dat makes a folder where
    // the old file was moved from.
    form->setStagingKillPointForTests([&](const char *at, qsizetype) {
        if (qstrcmp(at, "aside") == 0)
            writeFile(blocker, "x");
    });
    QVERIFY(checkForUpdates(*form));
    form->installUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.calls().size(), 1, 15000);
    // Copied, because the recorded boxes are cleared further on.
    const MessageBoxCall box = fx.boxes.calls().at(0);
    const QStringList kept = stagingFolders(fx.folder.path());
    QCOMPARE(kept.size(), 1);
    // The message names the staging folder kept, so the originals can be found by hand.
    QVERIFY2(box.text.startsWith(
                 QStringLiteral("更新失败，且未能恢复原来的文件，程序文件夹可能不完整！\n原来的文件保存在“") +
                 fx.path(kept[0]) + QStringLiteral("”中")),
             qPrintable(box.text));
    QCOMPARE(box.caption, Caption);
    QCOMPARE(box.icon, MessageIcon::Error);
    // old-0 holds the original of entry 0.
    QCOMPARE(readFile(fx.path(kept[0] + QStringLiteral("/old-0"))), QByteArray("old a"));

    // No new run starts over the originals kept.
    fx.boxes.clear();
    form->installUpdates();
    // A second run answers at once with the same box, counted without waiting, and makes no second
    // download request.
    QCOMPARE(fx.boxes.calls().size(), 1);
    QVERIFY(fx.boxes.texts().at(0).startsWith(QStringLiteral("更新失败，且未能恢复原来的文件")));
    QCOMPARE(fx.sim->requests(QStringLiteral("updateserver/ToolUpdateFile/sub/a.dat")).size(), 1);
    // The first window is destroyed before the next one is made.
    form.reset();

    // Nor does an updater started meanwhile: it says so, and that is all it does.
    fx.boxes.clear();
    {
        UpdaterWindow blocked(nullptr, ownChildren());
        // The constructor alone shows the box and leaves the kept staging folder as it was; no
        // version request is made, the count staying at the first window's one.
        QCOMPARE(fx.boxes.calls().size(), 1);
        QVERIFY(fx.boxes.texts().at(0).startsWith(QStringLiteral("更新失败，且未能恢复原来的文件")));
        QCOMPARE(fx.boxes.calls().at(0).caption, Caption);
        QCOMPARE(fx.boxes.calls().at(0).icon, MessageIcon::Error);
        QCOMPARE(stagingFolders(fx.folder.path()), kept);
    }
    QCOMPARE(fx.sim->requests(VersionPath).size(), 1);

    // Once the name is free again, the next start puts the original back.
    QVERIFY(QDir(fx.path(QStringLiteral("sub/a.dat"))).removeRecursively());
    fx.boxes.clear();
    UpdaterWindow next(nullptr, ownChildren());
    // The original goes back without any box, and the folder matches the first snapshot.
    QVERIFY(fx.boxes.calls().isEmpty());
    QCOMPARE(folderContents(fx.folder.path()), before);
}

// A run that cannot make its staging folder says so, downloads nothing and leaves the list as it was.
void TestUpdater::stagingFolderThatCannotBeMade()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    fx.writeLocalTool("1.0.0.1");
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "a.dat"}, {"文件夹", "plugins"}})));
    fx.sim->setUpdateFile(QStringLiteral("a.dat"), "new a");
    UpdaterWindow form(nullptr, ownChildren());
    QVERIFY(checkForUpdates(form));
    // The program folder has gone since: nothing can be made in it.
    QVERIFY(QDir(fx.folder.path()).removeRecursively());
    form.installUpdates();
    // installUpdates reports at once: the box is there without waiting.
    QCOMPARE(fx.boxes.calls().size(), 1);
    const MessageBoxCall box = fx.boxes.calls().at(0);
    QVERIFY2(box.text.startsWith(QStringLiteral("更新失败，程序保持原样，未作任何更改！\n无法创建临时文件夹：")),
             qPrintable(box.text));
    QCOMPARE(box.caption, Caption);
    QCOMPARE(box.icon, MessageIcon::Error);
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    // Both rows stay waiting and both actions stay enabled.
    QCOMPARE(statusTexts(list), QStringList(2, QStringLiteral("待更新")));
    QVERIFY(form.actRunUpdate->isEnabled());
    QVERIFY(form.actCheckUpdate->isEnabled());
    // No download thread was started, none is left to end.
    QCOMPARE(leftoverThreadCount(), 0);
    QVERIFY(fx.sim->requests(QStringLiteral("updateserver/ToolUpdateFile/a.dat")).isEmpty());
    // The attempt does not make the program folder again.
    QVERIFY(!QFileInfo::exists(fx.folder.path()));
}

void TestUpdater::diskFullAtTheEndOfADownload()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // Small enough to stay in the file's buffer until the download ends: the disk fills as it is written out.
    fx.sim->setReply(QStringLiteral("updateserver/ToolUpdateFile/data.bin"), fileReply(QByteArray(10000, 'x')));
    // Called directly on the test thread, as in unsafeOrFailedEntries.
    UpdateDownloader thread(fx.sim->baseUrl() + QStringLiteral("/updateserver/ToolUpdateFile/"), fx.folder.path(),
                            QString(), {});
    QTemporaryDir staging;
    // The system refuses every byte of a file past 4 KB, as a full disk does.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of ending the test
    // process, which is the signal's default action.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString reason =
        thread.downloadFile({QStringLiteral("文件"), QStringLiteral("data.bin"), QString(), QString()},
                            staging.filePath(QStringLiteral("file-0")));
    // Limit and handler are restored before the check, so a failing QVERIFY2, which returns from
    // the test, cannot leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY2(reason.startsWith(QStringLiteral("无法写入临时文件：")), qPrintable(reason));
}

void TestUpdater::secondUpdaterLeavesTheRunAlone()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // the held download outlasts a second updater's start, not a short time-out
    const ScopedEnvironment defaultTimeouts("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray());
    fx.writeLocalTool("1.0.0.1");
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "a.dat"}})));
    HeldDownload held(fx.sim.sim(), QStringLiteral("updateserver/ToolUpdateFile/a.dat"), "new a");
    UpdaterWindow form(nullptr, ownChildren());
    QVERIFY(checkForUpdates(form));
    form.installUpdates();
    QTRY_VERIFY(held.started());
    // The held run has made exactly one staging folder; it is compared again after the second
    // updater.
    const QStringList staging = stagingFolders(fx.folder.path());
    QCOMPARE(staging.size(), 1);

    // Started by the dealer, it says so and ends.
    {
        UpdaterWindow second(nullptr, ownChildren());
        // The second window ends right away with the run action off, showing only the information
        // box about the running update.
        QVERIFY(second.ended());
        QVERIFY(!second.actRunUpdate->isEnabled());
        QCOMPARE(fx.boxes.texts(), QStringList{QStringLiteral("已有一个更新程序正在运行，请等待它完成！")});
        QCOMPARE(fx.boxes.calls().at(0).caption, Caption);
        QCOMPARE(fx.boxes.calls().at(0).icon, MessageIcon::Information);
    }
    // Started by the main program with "update", the real updater ends quietly: no box, no request.
    const QString copy = fx.path(QStringLiteral("VantrelToolUpdate"));
    // The built updater is copied into the program folder under its own name and started with
    // "update".
    QVERIFY(QFile::copy(QStringLiteral(UPDATER_EXE), copy));
    QProcess second;
    second.start(copy, {QStringLiteral("update")});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // Exit code 0 with a normal exit within 20 s; the version requests stay at the first window's
    // one and the staging folder is still the first run's.
    QCOMPARE(fx.sim->requests(VersionPath).size(), 1);
    QCOMPARE(stagingFolders(fx.folder.path()), staging);

    // The first run goes on to its end.
    fx.boxes.clear();
    held.release();
    // Once released, the first run ends with the restart question, places a.dat and removes its
    // staging folder.
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.texts(), QStringList{RestartQuestion}, 15000);
    QCOMPARE(readFile(fx.path(QStringLiteral("a.dat"))), QByteArray("new a"));
    QVERIFY(stagingFolders(fx.folder.path()).isEmpty());
}

void TestUpdater::closingDuringARunStartsTheMainProgram()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // the held download must not time out while the window closes
    const ScopedEnvironment defaultTimeouts("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray());
    QTemporaryDir marks;
    const QString folder = makeProgramFolder(marks);
    writeFile(folder + QStringLiteral("/a.dat"), "old a");
    const QMap<QString, QByteArray> before = folderContents(folder);
    QProcess running;
    QVERIFY(startRunningMainProgram(marks, running));
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    // b.dat is downloaded first; a.dat is held, so the run is under way when the window closes.
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "b.dat"}, {"文件", "a.dat"}})));
    fx.sim->setUpdateFile(QStringLiteral("b.dat"), "new b");
    HeldDownload held(fx.sim.sim(), QStringLiteral("updateserver/ToolUpdateFile/a.dat"), "new a");
    UpdaterWindow form(nullptr, ownChildren());
    QVERIFY(checkForUpdates(form));
    form.installUpdates();
    QTRY_VERIFY(held.started());
    // The run ended the copy of the main program before the window is closed.
    QTRY_COMPARE_WITH_TIMEOUT(running.state(), QProcess::NotRunning, 15000); // ended by the run

    // Closing gives up the run and starts the main program again; the folder matches the snapshot,
    // since b.dat only reached staging, and no box is shown.
    form.close();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marks.filePath(QStringLiteral("started"))), 15000);
    QCOMPARE(folderContents(folder), before);
    QVERIFY(fx.boxes.calls().isEmpty());
}

void TestUpdater::endingARunDoesNotWaitForItsDownload_data()
{
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("window closed") << false;
    QTest::newRow("window destroyed") << true;
}

// The end of a run does not wait for the download under way: the download is told to stop and ends on its own,
// after the end, and nothing of it reaches the window any more.
void TestUpdater::endingARunDoesNotWaitForItsDownload()
{
    QFETCH(bool, destroyed);
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    // the held download must not time out before the window goes
    const ScopedEnvironment defaultTimeouts("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray());
    fx.writeLocalTool("1.0.0.1");
    writeFile(fx.path(QStringLiteral("a.dat")), "old a");
    const QMap<QString, QByteArray> before = folderContents(fx.folder.path());
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "b.dat"}, {"文件", "a.dat"}})));
    fx.sim->setUpdateFile(QStringLiteral("b.dat"), "new b");
    HeldDownload held(fx.sim.sim(), QStringLiteral("updateserver/ToolUpdateFile/a.dat"), "new a");
    auto form = std::make_unique<UpdaterWindow>(nullptr, ownChildren());
    // The list is read only while the window exists; in the destroyed row it is not read after the
    // reset.
    auto *list = form->findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QVERIFY(checkForUpdates(*form));
    // The check leaves no thread behind, so the count after the end belongs to the download.
    QCOMPARE(leftoverThreadCount(), 0);
    form->installUpdates();
    QTRY_VERIFY(held.started());
    // b.dat is done and a.dat is under way when the run ends.
    QTRY_COMPARE(statusTexts(list), QStringList({"更新完成", "正在更新"}));

    if (destroyed)
        form.reset();
    else
        form->close();
    // Ended while the download still runs: its thread is handed over, the staging folder is gone already.
    QCOMPARE(leftoverThreadCount(), 1);
    QCOMPARE(folderContents(fx.folder.path()), before);
    // Told to stop, the download ends on its own while the server still holds its answer.
    QTRY_COMPARE_WITH_TIMEOUT(leftoverThreadCount(), 0, 10000);
    QVERIFY(fx.boxes.calls().isEmpty());
    // A closed window's list keeps the states it had when the run ended: the download's end no
    // longer reaches it.
    if (!destroyed)
        QCOMPARE(statusTexts(list), QStringList({"更新完成", "正在更新"}));
    QCOMPARE(folderContents(fx.folder.path()), before);
    // Releasing lets the simulator's handler answer and its serving thread return.
    held.release();
}

void TestUpdater::windowAnswersWhileDownloading()
{
    UpdaterFixture fx;
    QVERIFY(fx.sim.started());
    fx.writeLocalTool("1.0.0.1");
    fx.sim->setReply(VersionPath, jsonReply(published("1.0.0.2")));
    fx.sim->setReply(ListPath, jsonReply(listOf({{"文件", "slow.dat"}})));
    // 100 bytes trickled at 30 ms intervals: the download lasts seconds and fails as one that
    // stopped moving.
    SimReply slow = fileReply(QByteArray(100, 's'));
    slow.trickleMs = 30; // too slow to keep moving: it fails after the stalled time, seconds from now
    fx.sim->setReply(QStringLiteral("updateserver/ToolUpdateFile/slow.dat"), slow);
    UpdaterWindow form(nullptr, ownChildren());
    QVERIFY(checkForUpdates(form));

    // A 20 ms timer on the GUI thread counts how often the event loop runs during the download.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    form.installUpdates();
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QTRY_COMPARE(list->topLevelItem(0)->text(5), QStringLiteral("正在更新"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.calls().size(), 1, 15000);
    // More than 20 ticks means the event loop kept running for at least about 400 ms of the run.
    QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
    // The failed row shows the failed state and no slow.dat was placed.
    QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("更新失败"));
    QVERIFY(!QFile::exists(fx.path(QStringLiteral("slow.dat"))));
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
    UpdaterFixture fx;
    // No simulator is started: the window is only drawn, with no check or run.
    UpdaterWindow form(nullptr, ownChildren());
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("checkUpdateList"));
    QVERIFY(list);
    // Two rows added by hand in the list's column layout, both in the under-way state.
    for (const QString &name : {QStringLiteral("VantrelTool"), QStringLiteral("readme.txt")})
        new QTreeWidgetItem(list, {QStringLiteral("1"), name, QStringLiteral("文件"), QString(48, u'a'),
                                   QStringLiteral("13"), QStringLiteral("正在更新")});
    list->setCurrentItem(list->topLevelItem(1));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget other;
    // Another window takes the focus, so the list is drawn with the Inactive colour group.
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
    // The colour counted most often in the row is taken as its background; the text covers fewer
    // pixels.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const QPalette::ColorGroup group = windowActive ? QPalette::Active : QPalette::Inactive;
    const QColor text = list->palette().color(group, QPalette::HighlightedText);
    // The background must be the group's highlight colour and differ from the highlighted text
    // colour, or the text would not show.
    QVERIFY2(QColor(background) != text, qPrintable(QColor(background).name()));
    QCOMPARE(QColor(background), list->palette().color(group, QPalette::Highlight));
}

void TestUpdater::killTaskEndsOnlyTheMainProgram()
{
    QTemporaryDir folder;
    const QString sleep = QStringLiteral("/bin/sleep");
    // The exact name, the same name in lower case in a subfolder, a longer name and the updater:
    // only the first two match.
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
    // Gives the started processes a moment before the process list is read.
    QTest::qWait(100);

    // Returns true here, where two processes match.
    QVERIFY(killTask(QStringLiteral("VantrelTool"), ownChildren()));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(processes[i]->waitForFinished(5000));
        // CrashExit, as each was ended by a signal.
        QCOMPARE(processes[i]->exitStatus(), QProcess::CrashExit);
    }
    // The longer name and the updater keep running.
    for (int i = 2; i < processes.size(); ++i)
        QCOMPARE(processes[i]->state(), QProcess::Running);
    // A name that matches nothing returns false.
    QVERIFY(!killTask(QStringLiteral("NoSuchProgram"), ownChildren()));
    // Ends the processes still running; those already finished are only waited for.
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
    // The user id passed below as the current user.
    const qint64 me = 1000;
    QTest::newRow("mine") << name << path << me << true;
    QTest::newRow("mine, other letter case") << QStringLiteral("vantreltool") << path << me << true;
    // The name does not match, yet the row expects a match through the reported path alone, in
    // another letter case.
    QTest::newRow("mine, by its reported path") << QStringLiteral("x") << QStringLiteral("VANTRELTOOL") << me << true;
    // Processes of another user, of user 0 and of an unknown user (-1) are never matched.
    QTest::newRow("another user's") << name << path << qint64(1001) << false;
    QTest::newRow("the administrator's") << name << path << qint64(0) << false;
    QTest::newRow("user unknown") << name << path << qint64(-1) << false;
    // A longer name with a path that differs by a final letter is not matched.
    QTest::newRow("another program of mine") << QStringLiteral("VantrelToolUpdate") << path + u'X' << me << false;
}

void TestUpdater::killTaskRule()
{
    QFETCH(QString, exeName);
    QFETCH(QString, exePath);
    QFETCH(qint64, userId);
    QFETCH(bool, killed);
    ProcessEntry process;
    process.pid = 4242;
    process.exeName = exeName;
    process.exePath = exePath;
    process.userId = userId;
    QCOMPARE(isTaskToKill(process, QStringLiteral("VantrelTool"), 1000), killed);
    // The processes listed carry their user: those this test started are its own.
    const QList<ProcessEntry> own = processList(ownChildren());
    QVERIFY(
        std::all_of(own.cbegin(), own.cend(), [](const ProcessEntry &p) { return p.userId == qint64(::getuid()); }));
}

void TestUpdater::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("update");
    // Only the first argument after the program counts: "update" in any letter case with more
    // arguments ignored; in second place or as a longer word it does not count.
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
    QCOMPARE(isUpdateArgument(arguments), update);
    // The base address keeps exactly one final "/".
    QCOMPARE(formatUrl(QStringLiteral("https://a//")), QStringLiteral("https://a/"));
    QCOMPARE(formatUrl(QStringLiteral("https://a/")), QStringLiteral("https://a/"));
    QCOMPARE(formatUrl(QStringLiteral("https://a")), QStringLiteral("https://a/"));
}

// The moc output is included after this line because TestUpdater is declared with Q_OBJECT in this
// .cpp file.
VANTREL_TEST_MAIN(TestUpdater)
#include "test_updater.moc"
