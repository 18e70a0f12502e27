// Start with the desktop session, the regional format store, and starting programs.

#include "core/ProgramSettings.h"
#include "platform/system/Programs.h"
#include "platform/widgets/Regional.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace
{

// Counts the locale-change events a window receives.
class LocaleWatcher : public QWidget
{
  public:
    // Incremented once per locale-change event; the broadcast test only requires at least one,
    // since more than one may arrive.
    int changes = 0;

  protected:
    // Counts the locale change, then hands every event to the base class so its normal handling
    // still runs.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LocaleChange)
            ++changes;
        QWidget::changeEvent(event);
    }
};

} // namespace

// Each test function runs against its own empty temporary config home, so autostart entries and
// regional settings never leak between tests or into the user's real configuration.
class TestSystem : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_configHome;
    // The autostart entry that setAutoRun is expected to create under the XDG config home set in
    // init.
    QString entryPath() const { return m_configHome->filePath(QStringLiteral("autostart/VantrelTool.desktop")); }

  private slots:
    void init()
    {
        // Qt Test calls init before every test function, so each one starts with no autostart
        // folder and no regional.ini.
        m_configHome = std::make_unique<QTemporaryDir>();
        QVERIFY(m_configHome->isValid());
        // Redirects the code under test, which looks up XDG_CONFIG_HOME, into the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome->path()));
    }

    // Dropping the QTemporaryDir removes the folder and everything the test wrote into it.
    void cleanup() { m_configHome.reset(); }

    // Text from outside can be megabytes long: a box shows a readable part of it, never half a character.
    void messageBoxShowsAReadablePart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Ellipsis mark appended only when the text had to be shortened.
        const QChar cut(0x2026);
        const QString face = QStringLiteral("\U0001F600"); // two UTF-16 units
        QTest::newRow("short") << QStringLiteral("同步配件出错！") << QStringLiteral("同步配件出错！");
        QTest::newRow("500 characters") << QString(500, u'长') << QString(500, u'长');
        // A megabyte of text is kept to its first 500 characters plus the mark.
        QTest::newRow("a megabyte") << QString(1024 * 1024, u'长') << QString(500, u'长') + cut;
        // The face occupies UTF-16 units 500 and 501, so a cut at 500 would split the pair; the
        // whole face is dropped, leaving 499 units plus the mark.
        QTest::newRow("surrogate pair at the cut")
            << QString(499, u'x') + face + QStringLiteral("yz") << QString(499, u'x') + cut;
        // Thirty lines are cut to twenty: nineteen "a\n" plus a final "a" without its newline,
        // then the mark.
        QTest::newRow("many lines") << QStringLiteral("a\n").repeated(30)
                                    << QStringLiteral("a\n").repeated(19) + u'a' + cut;
    }
    void messageBoxShowsAReadablePart()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Both showMessage overloads must shorten the text the same way; texts() is expected to
        // hold one entry per box, in call order.
        MessageBoxRecorder boxes;
        showMessage(nullptr, text, QStringLiteral("提示"), MessageIcon::Warning);
        showMessage(text);
        QCOMPARE(boxes.texts(), QStringList({shown, shown}));
    }

    void autoRunEntryFollowsTheChoice()
    {
        setAutoRun(false); // never written: nothing happens, nothing is reported
        QVERIFY(!QFile::exists(entryPath()));

        setAutoRun(true);
        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        // Autostart launches the program from an unknown working folder, so the path written must
        // be absolute.
        const QString program = QCoreApplication::applicationFilePath();
        QVERIFY(QFileInfo(program).isAbsolute());
        // Exec wraps the program in quotes so a path containing spaces stays one command.
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"") + program + u'"'), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nPath=") + QFileInfo(program).absolutePath() + u'\n'),
                 qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));

        setAutoRun(true); // again: still one entry
        QVERIFY(QFile::exists(entryPath()));
        setAutoRun(false);
        QVERIFY(!QFile::exists(entryPath()));
    }

    // Creating a plain file named autostart makes it impossible to create the folder.
    void autoRunFailureIsSilent()
    {
        // A file where the folder should be: the entry cannot be written, and nobody hears of it.
        QFile blocker(m_configHome->filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        setAutoRun(true);
        setAutoRun(false);
        // Neither call may remove or replace the file standing where the folder should be.
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
    }

    void regionalValueReadBack_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("value");
        QTest::newRow("short date") << int(RegionalFormat::ShortDate) << "yyyy-MM-dd";
        QTest::newRow("long date") << int(RegionalFormat::LongDate) << "yyyy'年'M'月'd'日'";
        QTest::newRow("time") << int(RegionalFormat::Time) << "HH:mm:ss";
    }

    void regionalValueReadBack()
    {
        QFETCH(int, item);
        QFETCH(QString, value);
        const auto which = static_cast<RegionalFormat>(item);
        // Before anything is stored, the value falls back to a non-empty system format.
        QVERIFY(!regionalFormat(which).isEmpty()); // the system's format until one is set
        QVERIFY(setRegionalFormat(which, value));
        QCOMPARE(regionalFormat(which), value);
        // The chosen value must be persisted in regional.ini under the config home.
        QVERIFY(QFile::exists(m_configHome->filePath(QStringLiteral("VantrelTool/regional.ini"))));
    }

    void programFormatsParseDates()
    {
        QVERIFY(setRegionalFormat(RegionalFormat::ShortDate, QStringLiteral("yyyy-MM-dd")));
        QVERIFY(setRegionalFormat(RegionalFormat::Time, QStringLiteral("HH:mm:ss")));
        // The text is read as the short date, a space, then the time, matching the two formats set
        // above.
        const QDateTime parsed = strToDateTime(QStringLiteral("1970-01-01 08:00:00"));
        QCOMPARE(parsed, QDateTime(QDate(1970, 1, 1), QTime(8, 0)));
        QCOMPARE(dateTimeToStr(parsed), QStringLiteral("1970-01-01 08:00:00"));
        // Slashes and missing seconds do not fit the formats, so parsing yields an invalid value.
        QVERIFY(!strToDateTime(QStringLiteral("01/01/1970 08:00")).isValid());
    }

    void convertsQtFormatToWindowsPicture_data()
    {
        QTest::addColumn<QString>("qtFormat");
        QTest::addColumn<QString>("picture");
        // Without AP, Qt's h is a 24-hour hour, which the Windows picture spells H.
        QTest::newRow("24-hour clock") << "h:mm:ss"
                                       << "H:mm:ss";
        QTest::newRow("24-hour, two digits") << "HH:mm:ss"
                                             << "HH:mm:ss";
        // With AP present the clock is 12-hour, so h stays and AP becomes tt.
        QTest::newRow("12-hour clock") << "h:mm:ss AP"
                                       << "h:mm:ss tt";
        // The time-zone letter t is removed, with the space before it.
        QTest::newRow("time zone dropped") << "HH:mm:ss t"
                                           << "HH:mm:ss";
        QTest::newRow("quoted text kept") << "yyyy'年'M'月'd'日'"
                                          << "yyyy'年'M'月'd'日'";
        // Letters inside quotes are copied unchanged rather than converted as format codes.
        QTest::newRow("quoted letters kept") << "d 'de' MMMM 'de' yyyy"
                                             << "d 'de' MMMM 'de' yyyy";
    }

    void convertsQtFormatToWindowsPicture()
    {
        QFETCH(QString, qtFormat);
        QFETCH(QString, picture);
        QCOMPARE(::windowsPictureOfQtFormat(qtFormat), picture);
    }

    void broadcastReachesWindows()
    {
        LocaleWatcher window;
        window.show();
        broadcastSettingChange();
        // The locale change reaches the window through the event loop, so the check polls until it
        // arrives or times out.
        QTRY_VERIFY(window.changes >= 1);
    }

    void startProgramRunsItDetached()
    {
        const QString marker = m_configHome->filePath(QStringLiteral("started"));
        // Both files must appear, so the argument string splits into two paths despite the double
        // space.
        QVERIFY(startProgram(QStringLiteral("/usr/bin/touch"), marker + QStringLiteral("  ") + marker + u'2'));
        // The program runs detached, so its files appear only after some delay.
        QTRY_VERIFY(QFile::exists(marker) && QFile::exists(marker + u'2'));
        // A program that does not exist makes startProgram report failure.
        QVERIFY(!startProgram(m_configHome->filePath(QStringLiteral("missing")), QString()));
    }

    void markExecutableLetsProgramRun()
    {
        const QString path = m_configHome->filePath(QStringLiteral("VantrelToolUpdate"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // A newly written file is not executable, so the later checks show the change comes from
        // markExecutable.
        QVERIFY(!QFileInfo(path).isExecutable());
        QVERIFY(markExecutable(path));
        QVERIFY(QFileInfo(path).isExecutable());
        QVERIFY(QFile::permissions(path) & QFileDevice::ExeOwner);
    }
};

VANTREL_TEST_MAIN(TestSystem)
#include "test_system.moc"
