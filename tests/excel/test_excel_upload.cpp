// The upload of rows loaded from a sheet: the item with its stock and price variants, the summary shown
// also when every part went up, and the publication state written to the grid only.

#include "XlsFixture.h"

#include "core/ExcelPartSheet.h"
#include "core/ProgramSettings.h"
#include "platform/base/Exception.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ExcelSearchForm.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/SimDefaults.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{
// The multipart field's body as the simulator received it.
QByteArray fieldBody(const QByteArray &body, const QByteArray &name)
{
    // Looks for the part header that names the field, then its blank line, then the next boundary,
    // and returns what lies between. For `name="operator"` followed by `\r\n\r\n王五\r\n--…` it
    // returns `王五`.
    const qsizetype at = body.indexOf(QByteArray(QByteArray("name=\"") + name + "\""));
    const qsizetype start = body.indexOf("\r\n\r\n", at);
    const qsizetype end = body.indexOf("\r\n--", start);
    return body.mid(start + 4, end - start - 4);
}

// Answers the upload options dialog with its defaults (upload only, price 1 x 1.00, real stock).
void acceptOptions()
{
    // Triggering the upload runs the options dialog modally and does not return until it closes,
    // so this polling timer must be started beforehand. It then fires inside the dialog's own
    // event loop. It has no parent and deletes itself once it finds the dialog.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("UploadOptionsDialog"))
            return;
        timer->stop();
        timer->deleteLater();
        // The click is deferred so that it runs after this slot has returned. Using `modal` as the
        // context drops the click if the dialog is destroyed first.
        QTimer::singleShot(0, modal, [modal] { modal->findChild<QPushButton *>(QStringLiteral("okButton"))->click(); });
    });
    timer->start(10);
}

// Joins the members in the order they were written, so `item()` also checks key order, not only
// the values.
QString itemText(const JsonStringItem &item)
{
    QStringList pairs;
    for (const auto &[key, value] : item)
        pairs << key + QLatin1Char('=') + value;
    return pairs.join(QLatin1Char(' '));
}
} // namespace

class TestExcelUpload : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // The shop number `S0001` becomes each item's `shopno`, and the name becomes the upload's
        // `operator` field.
        testSession().signIn({QString(), QString(), QStringLiteral("S0001"), QStringLiteral("王五"), QString()});
    }
    void init()
    {
        // Each test function and data row gets a fresh directory as the current directory and
        // program folder, so `a.xls` and `Data.db` land there. Resetting the pointer deletes the
        // previous row's directory.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        overrideProgramFolder(m_dir->path());
    }
    void cleanup()
    {
        overrideProgramFolder(QString());
        // Clears the hook so that a later test's file dialog is not answered with this row's path.
        setFileDialogHook({});
    }

    void item_data()
    {
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QString>("priceField"); // empty: the platform price is hidden
        QTest::addColumn<QString>("tail");       // the keys after "platpriceshowtype"

        // Every expected item ends with both circle fields at 0, whatever the row holds.
        const QString circle = QStringLiteral(" circlepriceshowtype=0 circleprice=0");
        // Price 10 times the rate 1.2 gives 12, and stock 3 gives money 3 × 12 = 36. Having both
        // stock and price gives `flagupdatepricetype` 0.
        QTest::newRow("stock and price") << QVariant(3.0) << QVariant(10.0) << "SalePrice1"
                                         << "amount=3 price=12 money=36 flagupdatepricetype=0" + circle;
        // 10.5 × 1.2 = 12.6. A price without stock gives type 1, with no `amount` or `money`.
        QTest::newRow("price only") << QVariant() << QVariant(10.5) << "SalePrice1"
                                    << "price=12.6 flagupdatepricetype=1" + circle;
        // With the price hidden, or with no price value as in the next row, only `amount` is
        // written and the type is 2.
        QTest::newRow("stock, price hidden") << QVariant(5.0) << QVariant(10.0) << ""
                                             << "amount=5 flagupdatepricetype=2" + circle;
        QTest::newRow("stock, price without value") << QVariant(5.0) << QVariant() << "SalePrice1"
                                                    << "amount=5 flagupdatepricetype=2" + circle;
        // Neither stock nor price gives type -1 and writes neither key.
        QTest::newRow("neither") << QVariant() << QVariant() << "SalePrice1"
                                 << "flagupdatepricetype=-1" + circle;
    }
    void item()
    {
        QFETCH(QVariant, stock);
        QFETCH(QVariant, price);
        QFETCH(QString, priceField);
        QFETCH(QString, tail);

        PriceOptions options;
        options.platformPriceField = priceField;
        // An empty price field means the platform price is hidden, which is show type 1.
        options.platformPriceShowType = priceField.isEmpty() ? 1 : 0;
        options.platformPriceRate = 1.2;
        const PartRowValues row =
            partRowOf({{"PartNo", "P/1"}, {"PartName", "刹车片"}, {"StockAmount", stock}, {"SalePrice1", price}});
        // Every text field is written in a fixed order, even when empty, before the show types.
        const QString head = QStringLiteral("shopno=S0001 partno=P/1 partname=刹车片 partnum= partuniversalnum= oeno= "
                                            "partspec= modename= partuniversalmode= brand= area= make= standard= unit= "
                                            "stockshowtype=0 issaling=0 platpriceshowtype=%1 ")
                                 .arg(options.platformPriceShowType);
        JsonWriter out;
        // Uses `'.'` as the decimal separator. `goesOn()` must report that writing may continue
        // after this row.
        QVERIFY(PartUploadWriter(options, QStringLiteral("S0001"), partRowFieldNames(), u'.')
                    .writeSheetItem(out, row)
                    .goesOn());
        QCOMPARE(itemText(jsonObjectMembers(out.take())), head + tail);
    }

    void upload_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("states"); // the three rows afterwards

        // An empty `resultPartsInfoList` means no part failed. The summary still appears, with
        // `\r` line breaks, and every row is marked as up.
        QTest::newRow("none failed")
            << QByteArray(R"({"success":true,"data":{"result":"0","keyno":"","resultPartsInfoList":""}})")
            << "本次上传总数：3条，\r成功：3条，\r失败：0条\r" << QStringList{"1 未上架", "1 未上架", "1 未上架"};
        // A failed part is named by its `partno`. Only the matching first row is marked `0 未同步`.
        QTest::newRow("first failed")
            << QByteArray(
                   R"({"success":true,"data":{"result":"0","keyno":"","resultPartsInfoList":[{"partno":"P1"}]}})")
            << "本次上传总数：3条，\r成功：2条，\r失败：1条\r" << QStringList{"0 未同步", "1 未上架", "1 未上架"};
        // A refused upload shows the platform's `msg` as it stands and leaves every row unsynced.
        QTest::newRow("refused") << QByteArray(R"({"success":false,"msg":"店铺未认证"})") << "店铺未认证"
                                 << QStringList{"0 未同步", "0 未同步", "0 未同步"};
    }
    void upload()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(QStringList, states);

        SimSession sim;
        QVERIFY(sim.started());
        sim->setReply(QStringLiteral("uploadtool/parts/batchUploadPartByTool"), jsonReply(reply));
        // P1 has stock 2 and price 10, P2 has a price only, and P3 has a shorter row with stock
        // only. These give types 0, 1 and 2. With the default rate of 1.00, P1's money is 2 × 10 =
        // 20.
        QVERIFY(writeXls(QStringLiteral("a.xls"),
                         {{{"配件编码", "库存", "价格1"}, {"P1", "#2", "#10"}, {"P2", "", "#4.5"}, {"P3", "#1"}}}));
        setFileDialogHook([](const FileDialogCall &) { return QStringLiteral("a.xls"); });
        MessageBoxRecorder boxes;
        ExcelSearchForm form(testSession());
        // The form is busy right after it opens, so loading waits until it is idle.
        QTRY_VERIFY(!BusyWindow::isBusy(&form));
        form.findChild<QAction *>(QStringLiteral("actLoadExcel"))->trigger();
        QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the sheet is loaded
        auto *grid = form.findChild<PartsGrid *>(QStringLiteral("partsView"));
        QCOMPARE(grid->rowCount(), 3);
        grid->selectAll();
        // This must be armed before the trigger, because the trigger blocks inside the modal
        // dialog.
        acceptOptions();
        form.findChild<QAction *>(QStringLiteral("actBatchSync"))->trigger();
        QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the platform's answer is in

        // Exactly one message box appears in every case, including full success, always as a
        // warning captioned `提示`.
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.calls().at(0).caption, QStringLiteral("提示"));
        QCOMPARE(boxes.calls().at(0).icon, MessageIcon::Warning);
        const QList<SimRequest> uploads = sim->requests(QStringLiteral("uploadtool/parts/batchUploadPartByTool"));
        QCOMPARE(uploads.size(), 1);
        // The operator comes from the sign-in in `initTestCase`.
        QCOMPARE(fieldBody(uploads.at(0).body, "operator"), QByteArray("王五"));
        const QJsonArray items = QJsonDocument::fromJson(fieldBody(uploads.at(0).body, "data")).array();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0)[QStringLiteral("flagupdatepricetype")].toString(), QStringLiteral("0"));
        QCOMPARE(items.at(0)[QStringLiteral("money")].toString(), QStringLiteral("20"));
        QCOMPARE(items.at(1)[QStringLiteral("flagupdatepricetype")].toString(), QStringLiteral("1"));
        QCOMPARE(items.at(2)[QStringLiteral("flagupdatepricetype")].toString(), QStringLiteral("2"));

        // The sync state and its description are read from the grid, since the rows shown there
        // are the only ones that carry them.
        QStringList shown;
        for (int row = 0; row < 3; ++row)
            shown << grid->fieldValue(row, QStringLiteral("QelSyncState")).toString() + QLatin1Char(' ') +
                         grid->fieldValue(row, QStringLiteral("QelSyncStateDesc")).toString();
        QCOMPARE(shown, states);
        // The work database never holds a state.
        {
            // The scope destroys the database handle before `removeDatabase`. `Data.db` is
            // resolved against the current directory set in `init`.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored"));
            db.setDatabaseName(QStringLiteral("Data.db"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM PartsInfo WHERE QelSyncState IS NOT NULL "
                                              "OR QelSyncStateDesc IS NOT NULL")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stored"));
    }

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

VANTREL_TEST_MAIN(TestExcelUpload)
#include "test_excel_upload.moc"
