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
    QTest::newRow("only the updater") << ListOf({{"文件", "VantrelToolUpdate"}}) << QStringList() << QString();
    QTest::newRow("updater inside a folder is kept")
        << ListOf({{"文件", "VantrelToolUpdate"}, {"文件", "old/VantrelToolUpdate"}, {"文件夹", "old"}})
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
    QTest::newRow("own name written otherwise") << ListOf({{"文件", "./VantrelToolUpdate"},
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

    const UpdateFilesReply reply = ReadUpdateFilesReply(body, QStringLiteral("/opt/vantrel"));
    QStringList got;
    for (const PublishedFile &record : reply.Files)
        got << record.FileName;
    QCOMPARE(got, names);
    QCOMPARE(reply.Message, message);
}

void TestUpdateFiles::undoRemovesOnlyTheFoldersItMade()
{
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("a.dat")), "old a");
    QDir().mkpath(folder.filePath(QStringLiteral("empty")));
    const QMap<QString, QByteArray> before = FolderContents(folder.path());
    QString stagingPath;
    {
        UpdateStaging staging(folder.path());
        QVERIFY(staging.IsValid());
        stagingPath = staging.Path();
        WriteFile(StagedFilePath(staging.Path(), 0), "new a");
        WriteFile(StagedFilePath(staging.Path(), 1), "new b");
        // The last download is missing: its rename fails after the others have been done.
        const QList<StagedEntry> entries{
            {folder.filePath(QStringLiteral("a.dat")), StagedFilePath(staging.Path(), 0)},
            {folder.filePath(QStringLiteral("empty/new/deep/b.dat")), StagedFilePath(staging.Path(), 1)},
            {folder.filePath(QStringLiteral("empty/made")), QString()},
            {folder.filePath(QStringLiteral("c.dat")), StagedFilePath(staging.Path(), 2)}};
        const StagingResult result = staging.Commit(entries);
        QVERIFY(!result.Ok);
        QVERIFY(!result.UndoFailed);
        QVERIFY2(result.Error.startsWith(QStringLiteral("无法替换文件")), qPrintable(result.Error));
    }
    // The empty folder that was there before stays, though nothing is left in it.
    QCOMPARE(FolderContents(folder.path()), before);
    QVERIFY(!QFileInfo::exists(stagingPath));
}

void TestUpdateFiles::mainProgramLeavesARunningUpdateAlone()
{
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("a.dat")), "old a");
    {
        UpdateStaging staging(folder.path());
        staging.KillPointForTests = [](const char *, qsizetype) { throw TKilled(); };
        WriteFile(StagedFilePath(staging.Path(), 0), "new a");
        QVERIFY_THROWS_EXCEPTION(
            TKilled, staging.Commit({{folder.filePath(QStringLiteral("a.dat")), StagedFilePath(staging.Path(), 0)}}));
    }
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("a.dat"))));
    {
        // An updater at work holds the lock: what looks half done may be its own run, and stays.
        const UpdaterLock running(folder.path());
        QVERIFY(running.Held());
        QVERIFY(RecoverInterruptedUpdate(folder.path()).Ok);
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("a.dat"))));
        QCOMPARE(StagingFolders(folder.path()).size(), 1);
        QVERIFY(UpdaterLock(folder.path()).HeldElsewhere());
    }
    QVERIFY(RecoverInterruptedUpdate(folder.path()).Ok);
    QCOMPARE(ReadFile(folder.filePath(QStringLiteral("a.dat"))), QByteArray("old a"));
    QVERIFY(StagingFolders(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateFiles)
#include "test_update_files.moc"
