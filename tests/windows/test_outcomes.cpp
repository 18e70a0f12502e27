/*
 * Checks how carryOn turns an Outcome or a Result into go on or stop, showing a message box for
 * message and default-error outcomes. Checks how exceptions escaping a slot reach a backstop that
 * shows the default error box without ending the event loop. A MessageBoxRecorder collects each
 * box call, so the tests read text, caption and icon from it. The application name set first
 * becomes the caption of default error boxes.
 */
#include "tests/support/TestSupport.h"

#include "platform/base/Exception.h"
#include "platform/widgets/Outcomes.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <stdexcept>

// How a handler acts on a step's outcome, and what the backstop does with what escapes a handler.
class TestOutcomes : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("青槐集云工具")); }

    void carryOnShowsWhatTheOutcomeSays_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");

        // An icon of -1 marks rows that show no box.
        QTest::newRow("go on") << Outcome::goOn() << true << QString() << QString() << -1;
        QTest::newRow("silent stop") << Outcome::stop() << false << QString() << QString() << -1;
        QTest::newRow("message") << Outcome::message(QStringLiteral("请输入用户名！"), QStringLiteral("提示"),
                                                     MessageIcon::Information)
                                 << false << QStringLiteral("请输入用户名！") << QStringLiteral("提示")
                                 << int(MessageIcon::Information);
        QTest::newRow("default error") << Outcome::defaultError(QStringLiteral("'x' is not a valid integer value"))
                                       << false << QStringLiteral("'x' is not a valid integer value")
                                       << QStringLiteral("青槐集云工具") << int(MessageIcon::Error);
    }
    void carryOnShowsWhatTheOutcomeSays()
    {
        QFETCH(Outcome, outcome);
        QFETCH(bool, goesOn);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(int, icon);

        MessageBoxRecorder boxes;
        QCOMPARE(carryOn(outcome), goesOn);
        // The Result holds the value 7 when the outcome goes on, and the outcome itself otherwise;
        // carryOn on it must agree with carryOn on the bare outcome.
        QCOMPARE(carryOn(Result<int>(outcome.goesOn() ? Result<int>(7) : Result<int>(outcome))), goesOn);
        if (icon < 0) {
            QVERIFY(boxes.calls().isEmpty());
            return;
        }
        QCOMPARE(boxes.calls().size(), 2); // one box for each call, the same box
        QCOMPARE(boxes.calls().first().text, text);
        QCOMPARE(boxes.calls().first().caption, caption);
        QCOMPARE(int(boxes.calls().first().icon), icon);
    }

    void aResultWithoutValueNeverGoesOn()
    {
        // Built from the goOn outcome, the Result holds no value, so it becomes a silent stop.
        const Result<int> stopped(Outcome::goOn());
        QVERIFY(!stopped.goesOn());
        QCOMPARE(stopped.outcome(), Outcome::stop());
        const Result<QString> made(QStringLiteral("P001"));
        QVERIFY(made.goesOn());
        QCOMPARE(*made, QStringLiteral("P001"));
    }

    // An exception a slot lets escape ends in the default error box, and the event loop goes on to run what
    // was queued after it.
    void theBackstopShowsTheUnexpectedAndTheLoopGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // Kind picks what the slot throws: 0 an Exception, 1 a std::runtime_error, 2 an int with
        // no text, which shows as "Unknown error".
        QTest::newRow("error with text") << 0 << QStringLiteral("数据库已断开");
        QTest::newRow("standard exception") << 1 << QStringLiteral("bad thing");
        QTest::newRow("anything else") << 2 << QStringLiteral("Unknown error");
    }
    void theBackstopShowsTheUnexpectedAndTheLoopGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);

        MessageBoxRecorder boxes;
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [kind] {
            if (kind == 0)
                throw Exception(QStringLiteral("数据库已断开"));
            if (kind == 1)
                throw std::runtime_error("bad thing");
            throw 42;
        });
        bool ranAfter = false;
        // Both zero-delay timers are queued in order: the click throws first, and ranAfter is set
        // only if the loop runs on after the backstop.
        QTimer::singleShot(0, &button, [&] { button.click(); });
        QTimer::singleShot(0, &button, [&] { ranAfter = true; });
        QTRY_VERIFY(ranAfter);
        // Exactly one box, carrying the thrown text.
        QCOMPARE(boxes.texts(), QStringList{shown});
        QCOMPARE(boxes.calls().first().icon, MessageIcon::Error);
        QCOMPARE(boxes.calls().first().caption, QStringLiteral("青槐集云工具"));
    }
};

VANTREL_TEST_MAIN(TestOutcomes)
#include "test_outcomes.moc"
