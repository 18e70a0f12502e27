/*
 * Qt Test cases for the core update-file logic. They cover reading the published file list reply,
 * the state texts, how UpdateFileRows follow a run, what UpdateStaging undoes after a failed
 * commit, and how recovery of an interrupted update depends on the updater lock. The first two
 * tests are data-driven: each _data function fills a table, and each row runs once through the
 * matching test.
 */
#include "tests/updater/UpdaterTestKit.h"

#include "core/UpdateFiles.h"
#include "core/UpdateStaging.h"
#include "core/UpdaterLock.h"

#include <QTemporaryDir>
#include <QTest>

// Required before the enum can serve as a QTest data column.
Q_DECLARE_METATYPE(UpdateFileState)

// The updater's file logic, which the core library holds: the published file list, the staging folder and
// its undo, and the lock of a running updater.
class TestUpdateFiles : public QObject
{
    Q_OBJECT

  private slots:
    void fileListReplies_data();
    void fileListReplies();
    void stateTexts_data();
    void stateTexts();
    void rowsFollowARun();
    void undoRemovesOnlyTheFoldersItMade();
    void mainProgramLeavesARunningUpdateAlone();
};

void TestUpdateFiles::fileListReplies_data()
{
    // An empty expected message means the reply was accepted; any other text is the message the
    // reply must carry.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");

    const QString failed = QStringLiteral("获取更新文件失败！");
    QTest::newRow("not JSON") << QByteArray("oops") << QStringList() << failed;
    // Several different malformed replies all give the same generic failure text, and a success of
    // false with an empty msg falls back to it as well.
    QTest::newRow("no success") << QByteArray(R"({"data":[]})") << QStringList() << failed;
    QTest::newRow("success false with msg")
        << QByteArray(R"({"success":false,"msg":"无权限"})") << QStringList() << QStringLiteral("无权限");
    QTest::newRow("success false, msg empty") << QByteArray(R"({"success":false,"msg":""})") << QStringList() << failed;
    QTest::newRow("no data") << QByteArray(R"({"success":true})") << QStringList()
                             << QStringLiteral("没有可更新的文件，无须更新！");
    // Leaving out the updater's own entry gives an empty list with no message, unlike a reply
    // without data, which carries a message.
    QTest::newRow("only the updater") << listOf({{"文件", "VantrelToolUpdate"}}) << QStringList() << QString();
    // Only the top-level name is excluded; an entry of the same name inside a folder is listed.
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

void TestUpdateFiles::stateTexts_data()
{
    QTest::addColumn<UpdateFileState>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("waiting") << UpdateFileState::Waiting << QStringLiteral("待更新");
    QTest::newRow("updating") << UpdateFileState::Updating << QStringLiteral("正在更新");
    QTest::newRow("updated") << UpdateFileState::Updated << QStringLiteral("更新完成");
    QTest::newRow("failed") << UpdateFileState::Failed << QStringLiteral("更新失败");
}

void TestUpdateFiles::stateTexts()
{
    QFETCH(UpdateFileState, state);
    QFETCH(QString, text);
    QCOMPARE(updateFileStateText(state), text);
}

// The rows a run reads its entries from and notes its progress in; a failed run keeps none of its new files,
// so its rows that were updated wait again, while the one that failed keeps saying why.
void TestUpdateFiles::rowsFollowARun()
{
    // The four entries are a file, a folder, a file, and a file with no MD5 and no size, so
    // isFile() is false only for row 1.
    const PublishedFileList files{{QStringLiteral("文件"), QStringLiteral("a.dll"), QStringLiteral("m1"), "1"},
                                  {QStringLiteral("文件夹"), QStringLiteral("plugins"), QString(), "0"},
                                  {QStringLiteral("文件"), QStringLiteral("b.dll"), QStringLiteral("m3"), "3"},
                                  {QStringLiteral("文件"), QStringLiteral("c.dll"), QString(), QString()}};
    UpdateFileRows rows;
    QVERIFY(rows.isEmpty());
    rows.setFiles(files);
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).state, UpdateFileState::Waiting);
        QCOMPARE(rows.at(i).file.fileName, files[i].fileName);
        QCOMPARE(rows.at(i).file.md5, files[i].md5);
        QCOMPARE(rows.at(i).file.fileSize, files[i].fileSize);
        QCOMPARE(rows.at(i).isFile(), i != 1);
    }
    const PublishedFileList back = rows.files();
    QCOMPARE(back.size(), files.size());
    QCOMPARE(back[1].fileType, QStringLiteral("文件夹"));
    QCOMPARE(back[2].md5, QStringLiteral("m3"));

    rows.setState(0, UpdateFileState::Updated);
    rows.setState(1, UpdateFileState::Updated);
    rows.setState(2, UpdateFileState::Failed, QStringLiteral("MD5校验不一致"));
    rows.setState(3, UpdateFileState::Updating);
    // Only Updated rows go back to Waiting; the Failed row keeps its reason, and the Updating row
    // is left alone.
    rows.forgetUpdated();
    QCOMPARE(rows.at(0).state, UpdateFileState::Waiting);
    QCOMPARE(rows.at(1).state, UpdateFileState::Waiting);
    QCOMPARE(rows.at(2).state, UpdateFileState::Failed);
    QCOMPARE(rows.at(2).failure, QStringLiteral("MD5校验不一致"));
    QCOMPARE(rows.at(3).state, UpdateFileState::Updating);

    // A row that goes on from its failure no longer says why it failed; a new list starts waiting.
    rows.setState(2, UpdateFileState::Updating);
    QVERIFY(rows.at(2).failure.isEmpty());
    // Replaces every row, and the new rows start as Waiting.
    rows.setFiles(files.mid(1, 1));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).file.fileName, QStringLiteral("plugins"));
    QCOMPARE(rows.at(0).state, UpdateFileState::Waiting);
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
        // Only staged files 0 and 1 exist, so the entry for c.dat points at a file that is
        // missing.
        writeFile(stagedFilePath(staging.path(), 0), "new a");
        writeFile(stagedFilePath(staging.path(), 1), "new b");
        // The last download is missing: its rename fails after the others have been done.
        const QList<StagedEntry> entries{
            {folder.filePath(QStringLiteral("a.dat")), stagedFilePath(staging.path(), 0)},
            {folder.filePath(QStringLiteral("empty/new/deep/b.dat")), stagedFilePath(staging.path(), 1)},
            {folder.filePath(QStringLiteral("empty/made")), QString()},
            {folder.filePath(QStringLiteral("c.dat")), stagedFilePath(staging.path(), 2)}};
        const StagingResult result = staging.commit(entries);
        QCOMPARE(result.outcome.kind(), Outcome::Kind::DefaultError);
        QVERIFY(!result.undoFailed);
        QVERIFY2(result.outcome.text().startsWith(QStringLiteral("无法替换文件")), qPrintable(result.outcome.text()));
    }
    // The empty folder that was there before stays, though nothing is left in it.
    QCOMPARE(folderContents(folder.path()), before);
    // The staging folder is gone once the staging object's block has ended.
    QVERIFY(!QFileInfo::exists(stagingPath));
}

void TestUpdateFiles::mainProgramLeavesARunningUpdateAlone()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("a.dat")), "old a");
    {
        UpdateStaging staging(folder.path());
        // Throws on the first kill point, so the commit stops partway through with nothing undone.
        // The check after the block shows a.dat is then missing.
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
        QVERIFY(recoverInterruptedUpdate(folder.path()).outcome.goesOn());
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("a.dat"))));
        QCOMPARE(stagingFolders(folder.path()).size(), 1);
        QVERIFY(UpdaterLock(folder.path()).heldElsewhere());
    }
    // Once the lock is released, recovery restores the old a.dat and removes the staging folder.
    QVERIFY(recoverInterruptedUpdate(folder.path()).outcome.goesOn());
    QCOMPARE(readFile(folder.filePath(QStringLiteral("a.dat"))), QByteArray("old a"));
    QVERIFY(stagingFolders(folder.path()).isEmpty());
}

// No widgets are needed, so a plain core application runs the tests.
QTEST_GUILESS_MAIN(TestUpdateFiles)
#include "test_update_files.moc"
