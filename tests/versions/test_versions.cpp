// Dotted versions compared part by part, and the version marker found in executables.

#include "core/VersionRoutines.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestVersions : public QObject
{
    Q_OBJECT

  private slots:
    // Each row gives two version texts and the sign of comparing a with b: -1 smaller, 0 equal, 1
    // greater.
    void comparesVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << "1.0.0.1"
                               << "1.0.0.1" << 0;
        // Parts compare as numbers: 2 < 10 gives -1, where comparing the text would put "10"
        // before "2".
        QTest::newRow("numeric, not textual") << "1.0.0.2"
                                              << "1.0.0.10" << -1;
        QTest::newRow("numeric, greater") << "1.0.0.10"
                                          << "1.0.0.9" << 1;
        // With all shared parts equal, the text with more parts is greater, even when the extra
        // part is 0.
        QTest::newRow("more parts is greater") << "1.0.0.1.0"
                                               << "1.0.0.1" << 1;
        QTest::newRow("fewer parts is smaller") << "1.0"
                                                << "1.0.0" << -1;
        // A part that is not a number counts as 0, so "a.b" reads as 0.0 and equals "0.0".
        QTest::newRow("non-numbers count as 0") << "a.b"
                                                << "0.0" << 0;
        QTest::newRow("one non-number part") << "1.0.x"
                                             << "1.0.0" << 0;
        QTest::newRow("first part decides") << "2"
                                            << "1.9.9.9" << 1;
        // "1..2" splits into three parts: 1, an empty part read as 0, and 2. So it equals 1.0.2
        // and beats the two-part "1.0".
        QTest::newRow("empty part counts as a part") << "1..2"
                                                     << "1.0.2" << 0;
        QTest::newRow("empty part, three against two") << "1..2"
                                                       << "1.0" << 1;
        QTest::newRow("empty texts") << ""
                                     << "" << 0;
    }

    void comparesVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(::compareVersion(a, b), expected);
        // Swapping the arguments must negate the result, so compareVersion returns exactly -1, 0
        // or 1 for these rows in both directions.
        QCOMPARE(::compareVersion(b, a), -expected);
    }

    void readsExeFileVersion_data()
    {
        // "{P}" stands for the marker's prefix, put together at run time so that this test's own
        // executable holds no marker of these made-up versions.
        QTest::addColumn<QByteArray>("contents"); // null: no file
        QTest::addColumn<QString>("expected");
        // A null array writes no file, so the path does not exist; the next row's empty array
        // writes a file of zero bytes.
        QTest::newRow("missing file") << QByteArray() << "";
        QTest::newRow("empty file") << QByteArray("") << "";
        QTest::newRow("no marker") << QByteArray("\x7f"
                                                 "ELF some program without a version")
                                   << "";
        QTest::newRow("marker") << QByteArrayLiteral("\x7f"
                                                     "ELF\0\0{P}2.3.0.15\0more")
                                << "2.3.0.15";
        QTest::newRow("leading zeros dropped") << QByteArray("{P}01.002.0.7") << "1.2.0.7";
        // A prefix followed by NUL or a non-digit gives no version, and the search moves on to the
        // next prefix.
        QTest::newRow("prefix alone is skipped") << QByteArrayLiteral("{P}\0{P}x.1.1.1 {P}1.2.3.4") << "1.2.3.4";
        // A marker needs four numbers; three followed by NUL count as none.
        QTest::newRow("three numbers are no version") << QByteArray("{P}1.2.3\0") << "";
        QTest::newRow("first complete marker wins") << QByteArray("{P}1.0.0.1 {P}9.9.9.9") << "1.0.0.1";
    }

    void readsExeFileVersion()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("program"));
        if (!contents.isNull()) {
            contents.replace("{P}", QByteArray("VantrelFile").append("Version="));
            // The file is closed when this block ends, so its bytes are written before
            // getExeFileVersion reads the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QCOMPARE(::getExeFileVersion(path), expected);
    }

    void builtProgramsCarryTheirVersion()
    {
        // The version found in the tool's executable and in this test's own executable must both
        // match the build's version, which has four dotted parts.
        QCOMPARE(::getExeFileVersion(QStringLiteral(VANTREL_TOOL_EXECUTABLE)), QStringLiteral(VANTREL_FILE_VERSION));
        QCOMPARE(QStringLiteral(VANTREL_FILE_VERSION).count(u'.'), 3);
        QCOMPARE(::getExeFileVersion(QCoreApplication::applicationFilePath()), QStringLiteral(VANTREL_FILE_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestVersions)
#include "test_versions.moc"
