#include "../erpforms/ErpFormsTestKit.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/SimDefaults.h"

#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ErpConnection.h"
#include "publishing/ErpSearchForm.h"
#include "publishing/ExcelSearchForm.h"
#include "publishing/PublishingSettingsDialog.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/UploadOptionsDialog.h"
#include "publishing/UploadProgressDialog.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

namespace
{
QByteArray envelope(const QByteArray &data)
{
    return R"({"success":true,"msg":"","data":)" + data + "}";
}

// The multipart field as the simulator received it: its headers and its body.
QPair<QByteArray, QByteArray> field(const QByteArray &body, const QByteArray &name)
{
    const qsizetype at = body.indexOf(QByteArray(QByteArray("name=\"") + name + "\""));
    const qsizetype start = body.indexOf("\r\n\r\n", at);
    const qsizetype end = body.indexOf("\r\n--", start);
    return {body.mid(at, start - at), body.mid(start + 4, end - start - 4)};
}

// The progress dialog of an upload job, once it shows.
UploadProgressDialog *shownProgress()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<UploadProgressDialog *>(window); progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// What reaches a widget once it has begun to go (it has sent destroyed): nothing may, since its parts are being
// taken down. Made before anything else ties itself to the widget's end.
class LateTouches : public QObject
{
  public:
    explicit LateTouches(QWidget *widget)
    {
        connect(widget, &QObject::destroyed, this, [this] { m_going = true; });
        widget->installEventFilter(this);
    }
    QList<QEvent::Type> events;

  protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (m_going && (e->type() == QEvent::EnabledChange || e->type() == QEvent::FocusIn))
            events << e->type();
        return false;
    }

  private:
    bool m_going = false;
};

// The platform, which takes every upload at once with no part failed, and the maker's ERP database with the
// state column, arranged by setup, on the shared connection.
struct ImmediateUpload {
    ImmediateUpload(const QString &folder, const QString &setup)
        : erp(ErpProduct::Wexel, folder, {.withSyncState = true})
    {
        sim->setReply("uploadtool/parts/batchUploadPartByTool",
                      jsonReply(envelope(R"({"result":"0","keyno":"","resultPartsInfoList":""})")));
        erp.exec(setup);
        openSharedConnection(erp.connectionSettings());
    }
    SimSession sim;
    ErpFixture erp;
};

// Answers the options dialog with OK as soon as it runs.
void acceptOptions()
{
    whenModal(QStringLiteral("UploadOptionsDialog"), [](QWidget *dialog) {
        QTimer::singleShot(0, dialog, [dialog] { child<QPushButton>(dialog, "okButton")->click(); });
    });
}
} // namespace

class TestUploadForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

  private slots:
    void initTestCase()
    {
        useErpStandIn();
        testErpConnection() = new ErpConnection(this);
        testSession().signIn({QString(), QString(), QStringLiteral("S0001"), QStringLiteral("王五"), QString()});
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { closeSharedConnection(); }

    void optionsRefuseRatesOfZero_data()
    {
        QTest::addColumn<QString>("plat");
        QTest::addColumn<QString>("circle");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("defaults") << "1.00"
                                  << "1.00" << QStringList() << true;
        QTest::newRow("platform 0") << "0"
                                    << "1" << QStringList{"平台价格倍率必须大于0！"} << false;
        QTest::newRow("circle 0") << "1"
                                  << "0.00" << QStringList{"圈内价格倍率必须大于0！"} << false;
        QTest::newRow("both 0: platform only") << "0"
                                               << "0" << QStringList{"平台价格倍率必须大于0！"} << false;
        // The key filter lets a lone "." through; its conversion error is the default error box.
        QTest::newRow("platform not a number")
            << "."
            << "0" << QStringList{"'.' is not a valid floating point value"} << false;
        QTest::newRow("circle not a number, as typed")
            << "1"
            << " . " << QStringList{"' . ' is not a valid floating point value"} << false;
        QTest::newRow("blanks around a number") << " 2.5 "
                                                << "1" << QStringList() << true;
    }
    void optionsRefuseRatesOfZero()
    {
        QFETCH(QString, plat);
        QFETCH(QString, circle);
        QFETCH(QStringList, messages);
        QFETCH(bool, accepted);
        MessageBoxRecorder boxes;
        UploadOptionsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("发布配置"));
        child<QLineEdit>(&dialog, "platformPriceRateEdit")->setText(plat);
        child<QLineEdit>(&dialog, "circlePriceRateEdit")->setText(circle);
        QWidget *focusBefore = dialog.focusWidget();
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(boxes.texts(), messages);
        // A multiplier refused for its value takes the focus; a conversion error leaves it where it was.
        QWidget *refusedEdit = focusBefore;
        if (messages.value(0).startsWith(QStringLiteral("平台")))
            refusedEdit = child<QLineEdit>(&dialog, "platformPriceRateEdit");
        else if (messages.value(0).startsWith(QStringLiteral("圈内")))
            refusedEdit = child<QLineEdit>(&dialog, "circlePriceRateEdit");
        if (!accepted)
            QCOMPARE(dialog.focusWidget(), refusedEdit);
        const bool notANumber = messages.value(0).endsWith(QLatin1String("valid floating point value"));
        for (const MessageBoxCall &call : boxes.calls()) {
            QCOMPARE(call.caption, notANumber ? QApplication::applicationName() : QStringLiteral("警告"));
            QCOMPARE(call.icon, notANumber ? MessageIcon::Error : MessageIcon::Warning);
        }
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (accepted) {
            const PriceOptions options = dialog.options();
            QCOMPARE(options.isOnSale, 0);
            QCOMPARE(options.platformPriceField, QStringLiteral("SalePrice1"));
            QCOMPARE(options.platformPriceRate, plat.trimmed().toDouble());
            QCOMPARE(options.circlePriceRate, 1.0);
        }
    }

    // Hiding a price disables its multiplier and puts it back to "1.0"; showing it enables it again. The
    // upload options follow every change of the radios, the publishing settings the dealer's clicks only.
    void priceRadiosGovernTheirMultiplier_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("byProgram");
        QTest::addColumn<bool>("enabledWhenHidden");
        QTest::addColumn<QString>("rateWhenHidden");
        QTest::newRow("options, platform clicked") << false << "platformPrice" << false << false << "1.0";
        QTest::newRow("options, circle clicked") << false << "circlePrice" << false << false << "1.0";
        QTest::newRow("options, platform set by the program") << false << "platformPrice" << true << false << "1.0";
        QTest::newRow("settings, platform clicked") << true << "platformPrice" << false << false << "1.0";
        QTest::newRow("settings, circle clicked") << true << "circlePrice" << false << false << "1.0";
        QTest::newRow("settings, circle set by the program") << true << "circlePrice" << true << true << "2.5";
    }
    void priceRadiosGovernTheirMultiplier()
    {
        QFETCH(bool, settings);
        QFETCH(QString, row);
        QFETCH(bool, byProgram);
        QFETCH(bool, enabledWhenHidden);
        QFETCH(QString, rateWhenHidden);
        std::unique_ptr<QDialog> dialog;
        if (settings)
            dialog = std::make_unique<PublishingSettingsDialog>();
        else
            dialog = std::make_unique<UploadOptionsDialog>();
        auto *showRadio = dialog->findChild<QRadioButton *>(row + QStringLiteral("Radio"));
        auto *hideRadio = dialog->findChild<QRadioButton *>(row + QStringLiteral("HideRadio"));
        auto *rate = dialog->findChild<QLineEdit *>(row + QStringLiteral("RateEdit"));
        QVERIFY(showRadio && hideRadio && rate);
        rate->setText(QStringLiteral("2.5"));
        if (byProgram)
            hideRadio->setChecked(true);
        else
            hideRadio->click();
        QVERIFY(hideRadio->isChecked());
        QCOMPARE(rate->isEnabled(), enabledWhenHidden);
        QCOMPARE(rate->text(), rateWhenHidden);
        showRadio->click();
        QVERIFY(rate->isEnabled());
    }

    void progressPollsUntilTheJobEnds_data()
    {
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("listed");
        QTest::addColumn<qint64>("partsDone");
        QTest::newRow("ended") << QByteArray(R"({"resultcode":"1","execcountok":"6","execcountfail":"0"})")
                               << "本次上传总数：10条，\r成功：6条，\r失败：0条\r" << -1 << qint64(10);
        QTest::newRow("ended with failed parts")
            << QByteArray(
                   R"({"resultcode":"2","execcountok":4,"execcountfail":2,"strlist":[{"partno":"A"},{"partno":"B"}]})")
            << "本次上传总数：10条，\r成功：4条，\r失败：2条\r" << 2 << qint64(10);
        // Counts from outside are added without overflow (the sanitizer build checks it).
        QTest::newRow("counts past int") << QByteArray(
                                                R"({"resultcode":"1","execcountok":"2147483647","execcountfail":"1"})")
                                         << "本次上传总数：10条，\r成功：2147483647条，\r失败：1条\r" << -1
                                         << qint64(2147483652);
    }
    void progressPollsUntilTheJobEnds()
    {
        QFETCH(QByteArray, last);
        QFETCH(QString, summary);
        QFETCH(int, listed);
        QFETCH(qint64, partsDone);
        SimSession sim;
        QVERIFY(sim.started());
        int polls = 0;
        sim->setHandler("baselist/searchAsynResultNode", [&polls, last](const SimRequest &) {
            SimReply reply;
            reply.body =
                envelope(polls++ == 0 ? QByteArray(R"({"resultcode":"0","execcountok":"3","execcountfail":1})") : last);
            return reply;
        });
        MessageBoxRecorder boxes;
        UploadProgressDialog dialog;
        QCOMPARE(dialog.pollTimer->interval(), 5000);
        dialog.pollTimer->setInterval(20);
        dialog.setTotalParts(10);
        dialog.m_keyNo = QStringLiteral("K1");
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(polls, 2);
        QCOMPARE(dialog.partsDone(), partsDone); // every reply's counts, the last included
        QCOMPARE(boxes.texts(), QStringList{summary});
        QCOMPARE(boxes.calls().at(0).caption, QStringLiteral("提示"));
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Warning);
        QCOMPARE(dialog.listedFailedParts ? int(dialog.listedFailedParts->size()) : -1, listed);
        // Both requests name the job in a UTF-8 field; the delete follows the last poll.
        const QList<SimRequest> deletes = sim->requests("baselist/deleteAsynResultNode");
        QCOMPARE(deletes.size(), 1);
        const auto keyNo = field(deletes.at(0).body, "keyno");
        QCOMPARE(keyNo.second, QByteArray("K1"));
        QVERIFY(keyNo.first.contains("charset=UTF-8"));
        QVERIFY(keyNo.first.contains("8bit"));
    }

    // A poll whose answer is slower than the timer is not overlapped by the next: the timer goes on again
    // only once the answer has been read, and the dialog keeps taking events meanwhile.
    void progressPollsOneAtATime()
    {
        SimSession sim;
        QVERIFY(sim.started());
        QElapsedTimer clock;
        clock.start();
        QList<qint64> received;
        QMutex guard; // the simulator answers on its own thread
        sim->setHandler("baselist/searchAsynResultNode", [&](const SimRequest &) {
            QMutexLocker lock(&guard);
            received << clock.elapsed();
            SimReply reply;
            reply.body = envelope(received.size() < 3 ? QByteArray(R"({"resultcode":"0"})")
                                                      : QByteArray(R"({"resultcode":"1"})"));
            reply.trickleMs = 5; // about 0.3 s for the whole answer
            return reply;
        });
        MessageBoxRecorder boxes;
        UploadProgressDialog dialog;
        dialog.pollTimer->setInterval(20);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QMutexLocker lock(&guard);
        QCOMPARE(received.size(), 3);
        for (int poll = 1; poll < received.size(); ++poll)
            QVERIFY2(received.at(poll) - received.at(poll - 1) >= 250, qPrintable(QString::number(poll)));
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    }

    // A dialog ended (by the program) while its poll hangs, but not yet gone, lets nothing of the poll follow:
    // no message about the cancelled request, no further poll.
    void progressEndedDuringAPollLetsNothingFollow()
    {
        SimSession sim;
        QVERIFY(sim.started());
        SimReply hang;
        hang.hang = true;
        sim->setReply("baselist/searchAsynResultNode", hang);
        MessageBoxRecorder boxes;
        UploadProgressDialog dialog;
        dialog.pollTimer->setInterval(20);
        dialog.show();
        QTRY_COMPARE(sim->requests("baselist/searchAsynResultNode").size(), 1);
        dialog.reject();
        QTest::qWait(1500); // the cancelled request has ended by now
        QVERIFY2(boxes.calls().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(sim->requests("baselist/searchAsynResultNode").size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The dealer cannot end the dialog while the job runs: its end, with the summary, ends it.
    void progressOutlastsTheDealersAttemptsToEndIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window close (Alt+F4)") << QStringLiteral("close");
        QTest::newRow("Esc") << QStringLiteral("esc");
    }
    void progressOutlastsTheDealersAttemptsToEndIt()
    {
        QFETCH(QString, how);
        SimSession sim;
        QVERIFY(sim.started());
        int polls = 0;
        sim->setHandler("baselist/searchAsynResultNode", [&polls](const SimRequest &) {
            SimReply reply;
            reply.body =
                envelope(++polls < 3 ? QByteArray(R"({"resultcode":"0","execcountok":"1","execcountfail":0})")
                                     : QByteArray(R"({"resultcode":"1","execcountok":"1","execcountfail":0})"));
            return reply;
        });
        MessageBoxRecorder boxes;
        UploadProgressDialog dialog;
        dialog.pollTimer->setInterval(100);
        dialog.setTotalParts(3);
        bool tried = false;
        QTimer::singleShot(50, &dialog, [&] {
            if (how == QLatin1String("close"))
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    dialog.windowHandle());
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
            tried = dialog.isVisible();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(tried);
        QCOMPARE(polls, 3);
        QCOMPARE(boxes.texts(), QStringList{uploadSummaryText(3, 1, 0)});
    }

    void progressEndsWithoutOkWhenAPollFails_data()
    {
        QTest::addColumn<SimReply>("reply");
        QTest::addColumn<QString>("message"); // the start of the one message shown
        QTest::addColumn<int>("deletes");
        const QString error = QStringLiteral("同步配件出错！");
        QTest::newRow("success as a string") << jsonReply(R"({"success":"true","data":{}})") << error << 0;
        QTest::newRow("HTTP 500") << jsonReply(R"({"success":true})", 500)
                                  << error + QStringLiteral("\nHTTP/1.1 500 Internal Server Error") << 0;
        QTest::newRow("broken body") << jsonReply("{\"success\":true,\"data\":{\"resultco") << error << 0;
        SimReply hang;
        hang.hang = true;
        QTest::newRow("no answer") << hang << error + u'\n' << 0;
        // An outside text is shown only in a readable part: a megabyte of it would hang the box.
        const QString longMsg = QString(1024 * 1024, u'长');
        QTest::newRow("megabyte msg") << jsonReply("{\"success\":false,\"msg\":\"" + longMsg.toUtf8() + "\"}")
                                      << longMsg.left(500) + QChar(0x2026) << 0;
        // The job has ended, so its result is removed before the unreadable list stops the dialog.
        QTest::newRow("ended, list neither array nor empty")
            << jsonReply(envelope(R"({"resultcode":"2","execcountok":1,"execcountfail":1,"strlist":"x"})")) << error
            << 1;
    }
    void progressEndsWithoutOkWhenAPollFails()
    {
        QFETCH(SimReply, reply);
        QFETCH(QString, message);
        QFETCH(int, deletes);
        SimSession sim;
        QVERIFY(sim.started());
        ShortHttpTimeouts timeouts(1);
        sim->setReply("baselist/searchAsynResultNode", reply);
        MessageBoxRecorder boxes;
        UploadProgressDialog dialog;
        dialog.pollTimer->setInterval(20);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(boxes.calls().size(), 1);
        const MessageBoxCall &call = boxes.calls().at(0);
        QVERIFY2(call.text.startsWith(message), qPrintable(call.text.left(200)));
        QVERIFY(call.text.size() <= 501);
        QCOMPARE(call.caption, QStringLiteral("提示"));
        QCOMPARE(call.icon, MessageIcon::Warning);
        QCOMPARE(sim->requests("baselist/deleteAsynResultNode").size(), deletes);
        QVERIFY(!dialog.listedFailedParts);
    }

    // A job whose counts stand still is left to the platform after the limit, counted from the last move; a
    // job that keeps moving is followed past it to its end.
    void progressGivesUpOnAJobThatStandsStill_data()
    {
        QTest::addColumn<int>("movingPolls"); // polls that report parts before the counts stand still
        QTest::addColumn<bool>("ends");       // the job ends after the moving polls
        QTest::newRow("never moves") << 0 << false;
        QTest::newRow("moves, then stands still") << 40 << false;
        QTest::newRow("keeps moving past the limit, then ends") << 40 << true;
    }
    void progressGivesUpOnAJobThatStandsStill()
    {
        QFETCH(int, movingPolls);
        QFETCH(bool, ends);
        SimSession sim;
        QVERIFY(sim.started());
        int polls = 0;
        QElapsedTimer sinceLastMove;
        sinceLastMove.start();
        sim->setHandler("baselist/searchAsynResultNode", [&](const SimRequest &) {
            SimReply reply;
            if (polls < movingPolls) {
                sinceLastMove.start();
                reply.body = envelope(R"({"resultcode":"0","execcountok":"1","execcountfail":"0"})");
            } else {
                reply.body = envelope(ends ? QByteArray(R"({"resultcode":"1","execcountok":"0","execcountfail":"0"})")
                                           : QByteArray(R"({"resultcode":"0","execcountok":"0","execcountfail":"0"})"));
            }
            ++polls;
            return reply;
        });
        MessageBoxRecorder boxes;
        UploadProgressDialog dialog;
        QCOMPARE(dialog.stallLimitMs, qint64(30 * 60 * 1000));
        dialog.stallLimitMs = 300;
        dialog.pollTimer->setInterval(20);
        dialog.setTotalParts(movingPolls);
        dialog.m_keyNo = QStringLiteral("K1");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(dialog.exec(), int(ends ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(dialog.partsDone(), qint64(movingPolls));
        QCOMPARE(boxes.calls().size(), 1);
        QCOMPARE(boxes.calls().at(0).caption, QStringLiteral("提示"));
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Warning);
        if (ends) {
            QVERIFY(clock.elapsed() > 300); // moving counts kept it going past the limit
            QCOMPARE(boxes.calls().at(0).text, uploadSummaryText(movingPolls, 0, 0));
        } else {
            QVERIFY(sinceLastMove.elapsed() >= 300);
            QCOMPARE(boxes.calls().at(0).text, QStringLiteral("平台仍在处理本次同步，结果稍后可在平台上查看。"));
            // The job's result stays at the platform for the dealer to look at there.
            QVERIFY(sim->requests("baselist/deleteAsynResultNode").isEmpty());
            QVERIFY(!dialog.listedFailedParts);
        }
    }

    void uploadWritesTheStateBack_data()
    {
        QTest::addColumn<SimReply>("reply");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("states"); // P001, P003 after the upload
        QTest::newRow("immediate, none failed")
            << jsonReply(envelope(R"({"result":"0","keyno":"","resultPartsInfoList":""})")) << QStringList()
            << QList<int>{1, 1};
        QTest::newRow("immediate, first failed")
            << jsonReply(envelope(R"({"result":"0","keyno":"","resultPartsInfoList":[{"partno":"P003"}]})"))
            << QStringList{"本次上传总数：2条，\r成功：1条，\r失败：1条\r"} << QList<int>{1, 0};
        QTest::newRow("refused") << jsonReply(
                                        R"({"success":true,"data":{"result":"1","keyno":"","resultPartsInfoList":""}})")
                                 << QStringList{"同步配件出错！"} << QList<int>{0, 0};
        // A failed post and a reply of the wrong kind are failed uploads too, said so, with nothing written back.
        QTest::newRow("HTTP 500") << jsonReply(envelope(R"({"result":"0","keyno":"","resultPartsInfoList":""})"), 500)
                                  << QStringList{"同步配件出错！\nHTTP/1.1 500 Internal Server Error"}
                                  << QList<int>{0, 0};
        QTest::newRow("data an empty array")
            << jsonReply(R"({"success":true,"data":[]})") << QStringList{"同步配件出错！"} << QList<int>{0, 0};
    }
    void uploadWritesTheStateBack()
    {
        QFETCH(SimReply, reply);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, states);
        SimSession sim;
        QVERIFY(sim.started());
        sim->setReply("uploadtool/parts/batchUploadPartByTool", reply);
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), {.withSyncState = true});
        erp.exec("update PartsInfo set PartNo = 'P''02' where PartNo = 'P002'");
        openSharedConnection(erp.connectionSettings());

        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        auto *grid = child<PartsGrid>(&form, "partsView");
        showPartRows(grid, {{{"PartNo", "P001"},
                             {"PartName", "刹车片"},
                             {"StockAmount", "3.000000"},
                             {"SalePrice1", "10.000000"},
                             {"QelSyncState", 0}},
                            {{"PartNo", "P'02"}, {"StockAmount", "1"}, {"SalePrice1", "5"}, {"QelSyncState", 0}},
                            {{"PartNo", "P003"}, {"StockAmount", "2"}, {"QelSyncState", 0}}});
        grid->selectRow(2);
        grid->selectRow(0); // items follow the selection order: P003, P001
        grid->view()->selectionModel()->setCurrentIndex(grid->view()->model()->index(1, PartsGrid::viewColumn(0)),
                                                        QItemSelectionModel::NoUpdate);
        MessageBoxRecorder boxes;
        acceptOptions();
        form.uploadCheckedParts();
        QVERIFY(!form.isEnabled());    // no input while the platform answers
        QVERIFY(waitUntilIdle(&form)); // the states are written back on the connection's worker
        QVERIFY(form.isEnabled());
        QCOMPARE(grid->currentRow(), 1); // the grid stays where the dealer left it
        QCOMPARE(grid->selectedRows(), (QList<int>{2, 0}));
        QCOMPARE(boxes.texts(), messages);
        for (const MessageBoxCall &call : boxes.calls()) {
            QCOMPARE(call.caption, QStringLiteral("提示"));
            QCOMPARE(call.icon, MessageIcon::Warning);
        }

        const QList<SimRequest> uploads = sim->requests("uploadtool/parts/batchUploadPartByTool");
        QCOMPARE(uploads.size(), 1);
        const auto op = field(uploads.at(0).body, "operator");
        QCOMPARE(op.second, QByteArray("王五"));
        QVERIFY(op.first.contains("charset=UTF-8") && op.first.contains("8bit"));
        const auto data = field(uploads.at(0).body, "data");
        QVERIFY(data.first.contains("charset=UTF-8") && data.first.contains("8bit"));
        QVERIFY(uploads.at(0).body.indexOf("name=\"operator\"") < uploads.at(0).body.indexOf("name=\"data\""));
        const QJsonArray items = QJsonDocument::fromJson(data.second).array();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)["partno"].toString(), "P003");
        QCOMPARE(items.at(0)["price"].toString(), "0");
        QCOMPARE(items.at(1)["partno"].toString(), "P001");
        QCOMPARE(items.at(1)["shopno"].toString(), "S0001");
        QCOMPARE(items.at(1)["money"].toString(), "30");

        QCOMPARE(erp.syncState("P001"), states.at(0));
        QCOMPARE(erp.syncState("P003"), states.at(1));
        QCOMPARE(grid->fieldValue(0, "QelSyncState").toInt(), states.at(0));
        QCOMPARE(grid->fieldValue(2, "QelSyncState").toInt(), states.at(1));
        if (states.at(0) == 1)
            QCOMPARE(grid->fieldValue(0, "QelSyncStateDesc").toString(), QStringLiteral("未上架"));
        QCOMPARE(erp.syncState("P'02"), 0);
    }

    // A selected row whose price or stock is text that is no number stops the upload at that row with the
    // default error box: nothing is posted, no state is written back, and the form takes input again.
    void numberThatIsNoNumberStopsTheUpload_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        QTest::newRow("price") << "1"
                               << "x"
                               << "'x' is not a valid floating point value";
        QTest::newRow("stock, read for the money") << "很多"
                                                   << "5"
                                                   << "'很多' is not a valid floating point value";
    }
    void numberThatIsNoNumberStopsTheUpload()
    {
        QFETCH(QString, stock);
        QFETCH(QString, price);
        QFETCH(QString, message);
        SimSession sim;
        QVERIFY(sim.started());
        sim->setReply("uploadtool/parts/batchUploadPartByTool",
                      jsonReply(envelope(R"({"result":"0","keyno":"","resultPartsInfoList":""})")));
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), {.withSyncState = true});
        openSharedConnection(erp.connectionSettings());

        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        auto *grid = child<PartsGrid>(&form, "partsView");
        showPartRows(grid, {{{"PartNo", "P001"}, {"StockAmount", "3"}, {"SalePrice1", "10"}, {"QelSyncState", 0}},
                            {{"PartNo", "P003"}, {"StockAmount", stock}, {"SalePrice1", price}, {"QelSyncState", 0}}});
        grid->selectRow(0);
        grid->selectRow(1);
        MessageBoxRecorder boxes;
        acceptOptions();
        // As the dealer's click runs it: from the event loop.
        QTimer::singleShot(0, &form, [&form] { form.uploadCheckedParts(); });
        QTRY_COMPARE(boxes.calls().size(), 1);
        QVERIFY(waitUntilIdle(&form));
        QVERIFY(form.isEnabled());

        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.calls().at(0).caption, QApplication::applicationName());
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Error);
        QCOMPARE(sim->requests("uploadtool/parts/batchUploadPartByTool").size(), 0);
        QCOMPARE(erp.syncState("P001"), 0);
        QCOMPARE(grid->fieldValue(0, "QelSyncState").toInt(), 0);
        QCOMPARE(grid->fieldValue(1, "QelSyncState").toInt(), 0);
    }

    // An asynchronous job is followed in the progress dialog while the form waits without input; the rows are
    // marked only when the job has ended with OK.
    void uploadFollowsAJobWhileTheFormWaits_data()
    {
        QTest::addColumn<SimReply>("last"); // the poll that ends the job
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("states"); // P001, P003 after the upload
        QTest::addColumn<int>("deletes");
        QTest::newRow("ended, P003 failed")
            << jsonReply(
                   envelope(R"({"resultcode":"2","execcountok":1,"execcountfail":1,"strlist":[{"partno":"P003"}]})"))
            << QStringList{uploadSummaryText(2, 1, 1)} << QList<int>{1, 0} << 1;
        QTest::newRow("ended, none failed")
            << jsonReply(envelope(R"({"resultcode":"1","execcountok":2,"execcountfail":0})"))
            << QStringList{uploadSummaryText(2, 2, 0)} << QList<int>{1, 1} << 1;
        QTest::newRow("poll refused: nothing written back") << jsonReply(R"({"success":false,"msg":"任务不存在"})")
                                                            << QStringList{"任务不存在"} << QList<int>{0, 0} << 0;
    }
    void uploadFollowsAJobWhileTheFormWaits()
    {
        QFETCH(SimReply, last);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, states);
        QFETCH(int, deletes);
        SimSession sim;
        QVERIFY(sim.started());
        sim->setReply("uploadtool/parts/batchUploadPartByTool",
                      jsonReply(envelope(R"({"result":"0","keyno":"K9","resultPartsInfoList":""})")));
        int polls = 0;
        sim->setHandler("baselist/searchAsynResultNode", [&polls, last](const SimRequest &) {
            return polls++ == 0 ? jsonReply(envelope(R"({"resultcode":"0","execcountok":"1","execcountfail":"0"})"))
                                : last;
        });
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), {.withSyncState = true});
        openSharedConnection(erp.connectionSettings());
        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        auto *grid = child<PartsGrid>(&form, "partsView");
        showPartRows(grid, {{{"PartNo", "P001"}, {"QelSyncState", 0}}, {{"PartNo", "P003"}, {"QelSyncState", 0}}});
        grid->selectAll();
        MessageBoxRecorder boxes;
        acceptOptions();
        form.uploadCheckedParts();

        UploadProgressDialog *shown = nullptr;
        QTRY_VERIFY((shown = shownProgress()) != nullptr);
        QPointer<UploadProgressDialog> progress = shown;
        QCOMPARE(progress->m_keyNo, QStringLiteral("K9"));
        QCOMPARE(progress->totalParts(), 2);
        QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
        QVERIFY(!form.isEnabled());     // the form waits for the job
        QVERIFY(progress->isEnabled()); // while the dialog follows it
        progress->pollTimer->start(20);
        QTRY_VERIFY(!BusyWindow::isBusy(&form));
        QVERIFY(form.isEnabled());
        QTRY_VERIFY(progress.isNull());
        QCOMPARE(polls, 2);
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(sim->requests("baselist/deleteAsynResultNode").size(), deletes);
        QCOMPARE(erp.syncState("P001"), states.at(0));
        QCOMPARE(erp.syncState("P003"), states.at(1));
        QCOMPARE(grid->fieldValue(0, "QelSyncState").toInt(), states.at(0));
        QCOMPARE(grid->fieldValue(1, "QelSyncState").toInt(), states.at(1));
    }

    // Closing the form, or the progress dialog, while the platform does not answer ends the request within a
    // few seconds, and nothing of the upload follows: no message, no poll, no state written.
    void closingWhileARequestHangsEndsIt_data()
    {
        QTest::addColumn<QString>("hanging"); // the path that never answers
        QTest::addColumn<bool>("closeForm");  // else the progress dialog ends
        QTest::newRow("upload hangs, form closes") << "uploadtool/parts/batchUploadPartByTool" << true;
        QTest::newRow("poll hangs, form closes") << "baselist/searchAsynResultNode" << true;
        QTest::newRow("poll hangs, dialog ends") << "baselist/searchAsynResultNode" << false;
    }
    void closingWhileARequestHangsEndsIt()
    {
        QFETCH(QString, hanging);
        QFETCH(bool, closeForm);
        SimSession sim;
        QVERIFY(sim.started());
        sim->setReply("uploadtool/parts/batchUploadPartByTool",
                      jsonReply(envelope(R"({"result":"0","keyno":"K9","resultPartsInfoList":""})")));
        SimReply hang;
        hang.hang = true;
        sim->setReply(hanging, hang);
        ErpFixture erp(ErpProduct::Wexel, m_dir->path(), {.withSyncState = true});
        openSharedConnection(erp.connectionSettings());
        QPointer<WexelSearchForm> form = new WexelSearchForm(testSession(), nullptr, nullptr, testErpConnection());
        LateTouches late(form);
        auto *grid = child<PartsGrid>(form, "partsView");
        showPartRows(grid, {{{"PartNo", "P001"}, {"QelSyncState", 0}}});
        grid->selectAll();
        MessageBoxRecorder boxes;
        acceptOptions();
        form->uploadCheckedParts();
        QPointer<UploadProgressDialog> progress;
        if (hanging.startsWith(QLatin1String("baselist"))) {
            UploadProgressDialog *shown = nullptr;
            QTRY_VERIFY((shown = shownProgress()) != nullptr);
            progress = shown;
            progress->pollTimer->start(20);
        }
        QTRY_COMPARE(sim->requests(hanging).size(), 1);
        QTest::qWait(200); // the request is under way

        QElapsedTimer clock;
        clock.start();
        if (closeForm) {
            form->close(); // as the source chooser ends its run
            delete form;
        } else {
            progress->reject(); // as when the program ends
        }
        QTRY_VERIFY(progress.isNull()); // it goes once its request has ended
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(late.events, QList<QEvent::Type>()); // a form that goes is not given input back
        QTest::qWait(100);
        QVERIFY2(boxes.calls().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(sim->requests(hanging).size(), 1);
        QVERIFY(sim->requests("baselist/deleteAsynResultNode").isEmpty());
        QCOMPARE(erp.syncState("P001"), 0);
        if (!closeForm) {
            QTRY_VERIFY(!BusyWindow::isBusy(form));
            QCOMPARE(grid->fieldValue(0, "QelSyncState").toInt(), 0);
            delete form;
        }
    }

    // A write-back the ERP database refuses ends the marking with the default error box: the rows before it
    // are marked in the grid and the database, the failing row only in the grid, the rows after it not at
    // all, and the grid is left on the failing row for the dealer to see.
    void writeBackErrorStopsAtItsRow()
    {
        ImmediateUpload upload(m_dir->path(), "create trigger refuse_p002 before update on PartsInfo when "
                                              "new.PartNo = 'P002' begin select raise(abort, 'P002 is locked'); end");
        QVERIFY(upload.sim.started());
        const ErpFixture &erp = upload.erp;
        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        auto *grid = child<PartsGrid>(&form, "partsView");
        showPartRows(grid, {{{"PartNo", "P001"}, {"QelSyncState", 0}},
                            {{"PartNo", "P002"}, {"QelSyncState", 0}},
                            {{"PartNo", "P003"}, {"QelSyncState", 0}}});
        grid->selectRow(2);
        grid->selectRow(0);
        grid->selectRow(1);
        grid->deselectRow(2);
        grid->selectRow(2); // written back in this order: P001, P002 (refused), P003
        grid->view()->selectionModel()->setCurrentIndex(grid->view()->model()->index(2, PartsGrid::viewColumn(0)),
                                                        QItemSelectionModel::NoUpdate);
        MessageBoxRecorder boxes;
        acceptOptions();
        form.uploadCheckedParts();
        QVERIFY(waitUntilIdle(&form));
        QVERIFY(form.isEnabled());

        QCOMPARE(boxes.calls().size(), 1);
        QVERIFY2(boxes.calls().at(0).text.contains(QStringLiteral("P002 is locked")),
                 qPrintable(boxes.calls().at(0).text));
        QCOMPARE(boxes.calls().at(0).caption, QApplication::applicationName());
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Error);
        QCOMPARE(erp.syncState("P001"), 1);
        QCOMPARE(erp.syncState("P002"), 0);
        QCOMPARE(erp.syncState("P003"), 0);
        QCOMPARE(grid->fieldValue(0, "QelSyncState").toInt(), 1);
        QCOMPARE(grid->fieldValue(1, "QelSyncState").toInt(), 1); // in the grid only
        QCOMPARE(grid->fieldValue(1, "QelSyncStateDesc").toString(), QStringLiteral("未上架"));
        QCOMPARE(grid->fieldValue(2, "QelSyncState").toInt(), 0);
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->selectedRows(), (QList<int>{0, 1, 2}));
    }

    void partNumberWithAQuoteIsWrittenBack()
    {
        ImmediateUpload upload(m_dir->path(), "update PartsInfo set PartNo = 'P''02' where PartNo = 'P002'");
        QVERIFY(upload.sim.started());
        const ErpFixture &erp = upload.erp;
        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        auto *grid = child<PartsGrid>(&form, "partsView");
        showPartRows(grid, {{{"PartNo", "P'02"}, {"QelSyncState", 0}}});
        grid->selectRow(0);
        whenModal(QStringLiteral("UploadOptionsDialog"), [](QWidget *dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                child<QRadioButton>(dialog, "syncAndShelfToUpRadio")->setChecked(true);
                child<QPushButton>(dialog, "okButton")->click();
            });
        });
        MessageBoxRecorder boxes;
        form.uploadCheckedParts();
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(erp.syncState("P'02"), 2);
        QCOMPARE(grid->fieldValue(0, "QelSyncStateDesc").toString(), QStringLiteral("已上架"));
        QVERIFY(erpStandInStatements().contains("update partsinfo set QelSyncState = 2 where PartNo='P''02'"));
    }

    // The refusal is said once and the upload ends there: the call returns, no options dialog waits for an
    // answer, and the form takes input.
    void noSelectionIsRefused()
    {
        MessageBoxRecorder boxes;
        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        showPartRows(child<PartsGrid>(&form, "partsView"), {{{"PartNo", "P001"}}});
        form.uploadCheckedParts();
        QCOMPARE(boxes.texts(), QStringList{"请选择要同步的记录！"});
        QCOMPARE(boxes.calls().at(0).caption, QStringLiteral("警告"));
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Warning);
        QVERIFY(form.isEnabled());
    }

    // The sheet form's check of part numbers refuses the upload at the first selected row without one and
    // leaves the grid on it; the rows the dealer selected stay selected, in their order.
    void rowWithoutPartNumberIsShownAndStaysSelected()
    {
        const TestProgramFolder folder;
        ExcelSearchForm form(testSession());
        auto *grid = child<PartsGrid>(&form, "partsView");
        showPartRows(grid, {{{"PartNo", "P1"}}, {{"PartName", "火花塞"}}, {{"PartNo", "P3"}}});
        for (int row : {2, 1, 0})
            grid->selectRow(row);
        MessageBoxRecorder boxes;
        child<QAction>(&form, "actBatchSync")->trigger();
        QCOMPARE(boxes.texts(), QStringList{"配件:火花塞 编码不能为空！"});
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->selectedRows(), (QList<int>{2, 1, 0}));
    }

    // The upload reads the selected rows' fields by name: rows that hold their fields in another order, or
    // some not at all, give the text the same part rows give, in the order the rows were selected.
    void uploadTextReadsTheFieldsByName()
    {
        const QList<FieldValues> parts = {
            {{"PartNo", "P1"}, {"PartName", "刹车片"}, {"StockAmount", 3.0}, {"SalePrice1", 10.5}},
            {{"PartNo", "P2"}, {"Brand", "丰田"}, {"StockAmount", 1.0}, {"SalePrice1", 4.0}},
        };
        PriceOptions options;
        options.platformPriceField = QStringLiteral("SalePrice1");
        options.platformPriceRate = 1.2;
        SearchFormUpload upload;
        upload.shopNo = QStringLiteral("S0001");
        PartsGrid partRows;
        showPartRows(&partRows, parts);
        PartsGrid otherRows;
        otherRows.setRows({"SalePrice1", "Brand", "StockAmount", "PartNo", "Note", "PartName"},
                          {{10.5, QVariant(), 3.0, "P1", "x", "刹车片"}, {4.0, "丰田", 1.0, "P2"}});
        for (PartsGrid *grid : {&partRows, &otherRows}) {
            grid->selectRow(1);
            grid->selectRow(0);
        }
        const QByteArray text = uploadDataText(*partRows.partsModel(), upload, options).value();
        QVERIFY(text.startsWith(QByteArray(R"([{"shopno":"S0001","partno":"P2","partname":"","partnum":"",)")));
        QVERIFY(text.contains(QByteArray(R"("brand":"\u4E30\u7530")")));
        QVERIFY(text.contains(QByteArray(R"("amount":"3","issaling":"0","platpriceshowtype":"0","price":"12.6")")));
        QCOMPARE(uploadDataText(*otherRows.partsModel(), upload, options).value(), text);
    }
};

VANTREL_TEST_MAIN(TestUploadForms)
#include "test_upload_forms.moc"
