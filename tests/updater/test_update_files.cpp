#include "tests/updater/UpdaterTestKit.h"

#include "core/UpdateFiles.h"
#include "core/UpdateStaging.h"
#include "core/UpdaterLock.h"

#include <QTemporaryDir>
#include <QTest>

// The updater's file logic, which the core library holds: the published file list, the staging folder and
// its undo, and the lock of a running updater.
class TestUpdateFiles : public QObject
{
    Q_OBJECT

  private slots:
    void fileListReplies_data();
    void fileListReplies();
    void undoRemovesOnlyTheFoldersItMade();
    void mainProgramLeavesARunningUpdateAlone();
};

void TestUpdateFiles::fileListReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");

    const QString failed = QStringLiteral("获取更新文件失败！");
    QTest::newRow("not JSON") << QByteArray("oops") << QStringList() << failed;
    QTest::newRow("no success") << QByteArray(R"({"data":[]})") << QStringList() << failed;
    QTest::newRow("success false with msg")
        << QByteArray(R"({"success":false,"msg":"无权限"})") << QStringList() << QStringLiteral("无权限");
    QTest::newRow("success false, msg empty") << QByteArray(R"({"success":false,"msg":""})") << QStringList() << failed;
    QTest::newRow("no data") << QByteArray(R"({"success":true})") << QStringList()
                             << QStringLiteral("没有可更新的文件，无须更新！");
    QTest::newRow("only the updater") << listOf({{"文件", "VantrelToolUpdate"}}) << QStringList() << QString();
    QTest::newRow("updater inside a folder is kept")
        << listOf({{"文件", "VantrelToolUpdate"}, {"文件", "old/VantrelToolUpdate"}, {"文件夹", "old"}})
        << QStringList{"old/VantrelToolUpdate", "old"} << QString();
    QTest::newRow("success as text") << QByteArray(R"({"success":"true","data":[{"filename":"a.dll"}]})")
                                     << QStringList{"a.dll"} << QString();
    QTest::newRow("empty list") << QByteArray(R"({"success":true,"data":[]})") << QStringList() << QString();
    // A list of the wrong kind is a failed check, never a silently empty list.
    QTest::newRow("data an object") << QByteArray(R"({"success":true,"data":{"filename":"a.dll"}})") << QStringList()
                                    << failed;
    QTest::newRow("data a text") << QByteArray(R"({"success":true,"data":"a.dll"})") << QStringList() << failed;
    QTest::newRow("entries not objects") << QByteArray(R"({"success":true,"data":[{"filename":"a.dll"},"b.dll"]})")
                                         << QStringList() << failed;
    // The updater itself, however its name is written, is never listed.
    QTest::newRow("own name written otherwise") << listOf({{"文件", "./VantrelToolUpdate"},
                                                           {"文件", "%56antrelToolUpdate"},
                                                           {"文件", "sub/../VantrelToolUpdate"},
                                                           {"文件", "VantrelToolUpdate.exe"}})
                                                << QStringList{"VantrelToolUpdate.exe"} << QString();
}

void TestUpdateFiles::fileListReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    QFETCH(QString, message);

    const UpdateFilesReply reply = readUpdateFilesReply(body, QStringLiteral("/opt/vantrel"));
    QStringList got;
    for (const PublishedFile &record : reply.files)
        got << record.fileName;
    QCOMPARE(got, names);
    QCOMPARE(reply.message, message);
}

void TestUpdateFiles::undoRemovesOnlyTheFoldersItMade()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("a.dat")), "old a");
    QDir().mkpath(folder.filePath(QStringLiteral("empty")));
    const QMap<QString, QByteArray> before = folderContents(folder.path());
    QString stagingPath;
    {
        UpdateStaging staging(folder.path());
        QVERIFY(staging.isValid());
        stagingPath = staging.path();
        writeFile(stagedFilePath(staging.path(), 0), "new a");
        writeFile(stagedFilePath(staging.path(), 1), "new b");
        // The last download is missing: its rename fails after the others have been done.
        const QList<StagedEntry> entries{
            {folder.filePath(QStringLiteral("a.dat")), stagedFilePath(staging.path(), 0)},
            {folder.filePath(QStringLiteral("empty/new/deep/b.dat")), stagedFilePath(staging.path(), 1)},
            {folder.filePath(QStringLiteral("empty/made")), QString()},
            {folder.filePath(QStringLiteral("c.dat")), stagedFilePath(staging.path(), 2)}};
        const StagingResult result = staging.commit(entries);
        QVERIFY(!result.ok);
        QVERIFY(!result.undoFailed);
        QVERIFY2(result.error.startsWith(QStringLiteral("无法替换文件")), qPrintable(result.error));
    }
    // The empty folder that was there before stays, though nothing is left in it.
    QCOMPARE(folderContents(folder.path()), before);
    QVERIFY(!QFileInfo::exists(stagingPath));
}

void TestUpdateFiles::mainProgramLeavesARunningUpdateAlone()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("a.dat")), "old a");
    {
        UpdateStaging staging(folder.path());
        staging.killPointForTests = [](const char *, qsizetype) { throw Killed(); };
        writeFile(stagedFilePath(staging.path(), 0), "new a");
        QVERIFY_THROWS_EXCEPTION(
            Killed, staging.commit({{folder.filePath(QStringLiteral("a.dat")), stagedFilePath(staging.path(), 0)}}));
    }
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("a.dat"))));
    {
        // An updater at work holds the lock: what looks half done may be its own run, and stays.
        const UpdaterLock running(folder.path());
        QVERIFY(running.held());
        QVERIFY(recoverInterruptedUpdate(folder.path()).ok);
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("a.dat"))));
        QCOMPARE(stagingFolders(folder.path()).size(), 1);
        QVERIFY(UpdaterLock(folder.path()).heldElsewhere());
    }
    QVERIFY(recoverInterruptedUpdate(folder.path()).ok);
    QCOMPARE(readFile(folder.filePath(QStringLiteral("a.dat"))), QByteArray("old a"));
    QVERIFY(stagingFolders(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateFiles)
#include "test_update_files.moc"
