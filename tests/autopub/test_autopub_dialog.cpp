// The automatic publishing settings dialog: the period shown from and saved to Config.ini, the period
// choice, the rate key filter, the refusals in their order and the values handed back on OK.

#include "core/ProgramSettings.h"
#include "core/PublishingSettings.h"
#include "core/PublishingWorker.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/ComboValues.h"
#include "publishing/PublishingSettingsDialog.h"
#include "tests/erpforms/ErpFormsTestKit.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Each test function, and each data row, starts from a fresh program folder with no Config.ini, a
// recorder that answers every message box with Yes until told otherwise, and a runner with no
// thread; the dialog itself is built inside the test by makeDialog.
class TestPublishConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_dir;
    // Message boxes are recorded instead of shown, so texts, captions, icons and buttons can be
    // compared, and the answer each box gets is set per test with setAnswer.
    std::unique_ptr<MessageBoxRecorder> m_recorder;
    std::unique_ptr<PublishingSettingsDialog> m_dialog;
    std::unique_ptr<AutoPublishRunner> m_publisher; // as the main window holds it

    // A dialog prepared as the search form prepares it, shown (not modally).
    PublishingSettingsDialog &makeDialog(bool withPrice = true)
    {
        // The dialog is handed the runner, and that is how it knows a thread already runs: in the
        // first refusal row it refuses before checking any field.
        m_dialog = std::make_unique<PublishingSettingsDialog>(nullptr, m_publisher.get());
        AutoPublishFields fields;
        // The item and value lists run in parallel: index 0 ("全部仓库总数量") maps to an empty code and
        // index 1 to "S01", which okHandsBackTheValues reads back as warehouseCode.
        fields.stockAmountFromItems = QStringList{"全部仓库总数量", "主仓"};
        fields.stockAmountFromValues = QStringList{QString(), "S01"};
        fields.stockAmountFromItemIndex = 0;
        // With no price source the price lists stay empty; the dialog then hides the price label
        // and combo, and hands back hasPriceSource false.
        fields.flagExistsPriceItems = withPrice;
        if (withPrice) {
            fields.priceFromItems = QStringList{"总公司"};
            fields.priceFromValues = QStringList{"C01"};
            fields.priceFromItemIndex = 0;
        }
        m_dialog->offerSources(fields);
        // The settings are loaded before showPeriodIndex, so the checked radio and the red panel
        // follow what Config.ini holds, or the default when it holds nothing.
        m_dialog->settings = PublishingSettings::load();
        m_dialog->showPeriodIndex();
        m_dialog->show();
        return *m_dialog;
    }

    // Returns the texts of the checked radios in periodGroup, in child order; the list is empty
    // when the stored index matches no radio.
    QStringList checkedPeriods() const
    {
        QStringList names;
        for (QRadioButton *radio : child<QGroupBox>(m_dialog.get(), "periodGroup")->findChildren<QRadioButton *>())
            if (radio->isChecked())
                names << radio->text();
        return names;
    }

  private slots:
    void init()
    {
        m_dir = std::make_unique<TestProgramFolder>();
        m_recorder = std::make_unique<MessageBoxRecorder>(MessageAnswer::Yes);
        m_publisher = std::make_unique<AutoPublishRunner>();
    }
    // The dialog goes first because it holds m_publisher.get() as a plain pointer; the runner goes
    // last.
    void cleanup()
    {
        m_dialog.reset();
        m_recorder.reset();
        m_dir.reset();
        m_publisher.reset();
    }

    // Each row gives the stored index (empty for no key), the radio expected checked and the
    // period OK hands back, e.g. index 5 gives 3小时, 3 × 3,600,000 = 10,800,000 ms.
    void periodFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<int>("period");
        // With no key the dialog falls back to index 2, 30分钟, which is 30 × 60,000 = 1,800,000 ms.
        QTest::newRow("no key") << QString() << QStringList{"30分钟"} << 1800000;
        QTest::newRow("index 5") << "5" << QStringList{"3小时"} << 10800000;
        QTest::newRow("index 7") << "7" << QStringList{"5小时"} << 18000000;
        // An index that matches no radio leaves none checked, and OK then hands back a period of
        // 0.
        QTest::newRow("index 13, edited by hand") << "13" << QStringList{} << 0;
    }
    void periodFromSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, checked);
        QFETCH(int, period);
        // An empty row writes nothing, so the dialog starts from its defaults with Config.ini
        // absent.
        if (!stored.isEmpty()) {
            PublishingSettings kept;
            kept.periodIndex = stored.toInt();
            QVERIFY(kept.save());
        }
        PublishingSettingsDialog &dialog = makeDialog();
        QCOMPARE(checkedPeriods(), checked);
        // Exactly one panel is red: the stored index, or index 2 when nothing was stored.
        for (int index = 1; index <= PublishPeriodCount; ++index)
            QCOMPARE(dialog.periodPanelColor(index) == QColor(Qt::red),
                     stored.toInt(nullptr) == index || (stored.isEmpty() && index == 2));
        // OK goes through here because the recorder answers Yes to the confirmation.
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings.periodMs, period);
    }

    void clickingAPanelChoosesItsPeriod()
    {
        PublishingSettingsDialog &dialog = makeDialog();
        QWidget *panel = dialog.findChild<QWidget *>(QStringLiteral("sixHourPanel"));
        // The click lands on the panel itself, away from its radio, and still selects that panel's
        // period, index 8; the red mark then leaves the default panel 2.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(checkedPeriods(), QStringList{"6小时"});
        QCOMPARE(dialog.settings.periodIndex, 8);
        QCOMPARE(dialog.periodPanelColor(8), QColor(Qt::red));
        QVERIFY(dialog.periodPanelColor(2) != QColor(Qt::red));
        // Choosing by radio updates periodIndex the same way the panel click does.
        child<QRadioButton>(&dialog, "tenMinuteRadio")->click();
        QCOMPARE(checkedPeriods(), QStringList{"10分钟"});
        QCOMPARE(dialog.settings.periodIndex, 1);
    }

    void rateKeyFilter()
    {
        PublishingSettingsDialog &dialog = makeDialog();
        QLineEdit *rate = child<QLineEdit>(&dialog, "platformPriceRateEdit");
        rate->setText(QStringLiteral("1.25"));
        // With the cursor at the front, none of "7", "." or "a" changes the text, while Backspace
        // at the end still removes a character.
        rate->setCursorPosition(0);
        QTest::keyClicks(rate, QStringLiteral("7.a"));
        QCOMPARE(rate->text(), QStringLiteral("1.25"));
        rate->end(false);
        QTest::keyClick(rate, Qt::Key_Backspace);
        QCOMPARE(rate->text(), QStringLiteral("1.2"));
    }

    // Each row fills every field that an earlier check looks at, so only the named check fails;
    // the rows thus pin the order of the checks. focus names the widget expected to hold focus
    // afterwards, and an empty caption means the default error box.
    void refusals_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("platRate");
        QTest::addColumn<QString>("circleRate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("focus");
        QTest::newRow("already running, before any other check") << true << ""
                                                                 << ""
                                                                 << "0"
                                                                 << "0"
                                                                 << "自动发布已经开启，您不能重复开启！"
                                                                 << "提示"
                                                                 << "";
        QTest::newRow("no stock source") << false << ""
                                         << ""
                                         << "1"
                                         << "1"
                                         << "请选择库存来源！"
                                         << "提示"
                                         << "stockFromConfigCombo";
        QTest::newRow("no price source") << false << "主仓"
                                         << ""
                                         << "1"
                                         << "1"
                                         << "请选择价格来源！"
                                         << "提示"
                                         << "priceFromConfigCombo";
        // "0.00" parses to zero and is refused as not greater than 0, with the warning caption.
        QTest::newRow("platform rate 0") << false << "主仓"
                                         << "总公司"
                                         << "0.00"
                                         << "1"
                                         << "平台价格倍率必须大于0！"
                                         << "警告"
                                         << "platformPriceRateEdit";
        QTest::newRow("circle rate 0") << false << "主仓"
                                       << "总公司"
                                       << "1"
                                       << "0"
                                       << "圈内价格倍率必须大于0！"
                                       << "警告"
                                       << "circlePriceRateEdit";
        // The key filter lets a lone "." through: the default error box names the text as typed.
        QTest::newRow("platform rate not a number") << false << "主仓"
                                                    << "总公司"
                                                    << " ."
                                                    << "0"
                                                    << "' .' is not a valid floating point value"
                                                    << ""
                                                    << "";
        QTest::newRow("circle rate not a number") << false << "主仓"
                                                  << "总公司"
                                                  << "1"
                                                  << "."
                                                  << "'.' is not a valid floating point value"
                                                  << ""
                                                  << "";
    }
    void refusals()
    {
        QFETCH(bool, running);
        QFETCH(QString, stock);
        QFETCH(QString, price);
        QFETCH(QString, platRate);
        QFETCH(QString, circleRate);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, focus);
        // The running row registers an idle thread with the runner and leaves it running; it goes
        // away with the runner in cleanup.
        if (running) {
            // A thread with nothing to publish: it only pauses until it is stopped.
            auto thread = std::make_unique<PublishingWorker>(QString(), QString(), QString(), QString(), QString());
            thread->m_erpKind = std::nullopt;
            thread->m_settings.periodMs = 60000;
            QVERIFY(m_publisher->start(std::move(thread)).goesOn());
        }
        PublishingSettingsDialog &dialog = makeDialog();
        dialog.activateWindow();
        QComboBox *stockCombo = child<QComboBox>(&dialog, "stockFromConfigCombo");
        QComboBox *priceCombo = child<QComboBox>(&dialog, "priceFromConfigCombo");
        // An empty name matches no item, so findText gives -1 and the combo is left with no
        // selection.
        stockCombo->setCurrentIndex(stockCombo->findText(stock));
        priceCombo->setCurrentIndex(priceCombo->findText(price));
        child<QLineEdit>(&dialog, "platformPriceRateEdit")->setText(platRate);
        child<QLineEdit>(&dialog, "circlePriceRateEdit")->setText(circleRate);
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(m_recorder->texts(), QStringList{message});
        // An empty caption stands for the default error box: the application's name and the error icon.
        QCOMPARE(m_recorder->calls().first().caption, caption.isEmpty() ? QApplication::applicationName() : caption);
        QCOMPARE(m_recorder->calls().first().icon, caption.isEmpty() ? MessageIcon::Error : MessageIcon::Warning);
        // A refused OK leaves the dialog open.
        QVERIFY(dialog.isVisible());
        if (!focus.isEmpty())
            QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), focus);
        // No refusal writes Config.ini, which did not exist when the test started.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("Config.ini"))));
    }

    void okHandsBackTheValues_data()
    {
        QTest::addColumn<bool>("withPrice");
        QTest::addColumn<int>("stockIndex");
        QTest::newRow("all warehouses, with price source") << true << 0;
        QTest::newRow("one warehouse, no price source") << false << 1;
    }
    void okHandsBackTheValues()
    {
        QFETCH(bool, withPrice);
        QFETCH(int, stockIndex);
        PublishingSettingsDialog &dialog = makeDialog(withPrice);
        // The price widgets are hidden exactly when there is no price source.
        QCOMPARE_NE(child<QLabel>(&dialog, "priceFromLabel")->isHidden(), withPrice);
        QCOMPARE_NE(child<QComboBox>(&dialog, "priceFromConfigCombo")->isHidden(), withPrice);
        comboSelectIndex(child<QComboBox>(&dialog, "stockFromConfigCombo"), stockIndex);
        // The eight-hour radio is index 10, and 8 × 3,600,000 = 28,800,000 ms is the period OK
        // hands back.
        child<QRadioButton>(&dialog, "eightHourRadio")->click();
        // Circle price index 2 hands back SalePrice3; the platform price is left at its default,
        // SalePrice1 at rate 1.0.
        comboSelectIndex(child<QComboBox>(&dialog, "circlePriceCombo"), 2);
        child<QLineEdit>(&dialog, "circlePriceRateEdit")->setText(QStringLiteral("1.25"));
        child<QPushButton>(&dialog, "okButton")->click();
        // OK asks a Yes/No question first; the recorder's Yes accepts the dialog and stores the
        // period.
        QCOMPARE(m_recorder->texts(), QStringList{"您确定要立即运行自动发布吗?"});
        QCOMPARE(m_recorder->calls().first().icon, MessageIcon::Question);
        QCOMPARE(m_recorder->calls().first().buttons, MessageButtons::YesNo);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings.periodMs, 28800000);
        QCOMPARE(PublishingSettings::load().periodIndex, 10);
        QCOMPARE(dialog.settings.warehouseCode, stockIndex == 0 ? QString() : QStringLiteral("S01"));
        QCOMPARE(dialog.settings.companyCode, withPrice ? QStringLiteral("C01") : QString());
        QCOMPARE(dialog.settings.hasPriceSource, withPrice);
        QCOMPARE(dialog.settings.prices.platformPriceShowType, 0);
        QCOMPARE(dialog.settings.prices.platformPriceRate, 1.0);
        QCOMPARE(dialog.settings.prices.platformPriceField, QStringLiteral("SalePrice1"));
        QCOMPARE(dialog.settings.prices.circlePriceRate, 1.25);
        QCOMPARE(dialog.settings.prices.circlePriceField, QStringLiteral("SalePrice3"));
        QCOMPARE(dialog.settings.prices.stockShowType, 0);
    }

    // The save button stores index 3 (one hour) on its own. After that, choosing ten hours and
    // answering No to OK keeps the dialog open, hands back period 0 and leaves the stored index at
    // 3, so OK stores the period only after a Yes.
    void saveThenNoStoresOnlyThePeriod()
    {
        PublishingSettingsDialog &dialog = makeDialog();
        child<QRadioButton>(&dialog, "oneHourRadio")->click();
        m_recorder->setAnswer(MessageAnswer::Ok);
        child<QPushButton>(&dialog, "saveConfigButton")->click();
        QCOMPARE(m_recorder->texts(), QStringList{"保存成功！"});
        QCOMPARE(m_recorder->calls().first().icon, MessageIcon::Information);
        QCOMPARE(PublishingSettings::load().periodIndex, 3);
        child<QRadioButton>(&dialog, "tenHourRadio")->click();
        m_recorder->setAnswer(MessageAnswer::No);
        child<QPushButton>(&dialog, "okButton")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.settings.periodMs, 0);
        QCOMPARE(PublishingSettings::load().periodIndex, 3);
    }

    // A period that cannot be stored is never reported as saved; a start still runs with the chosen period.
    void periodNotSavedIsTold_data()
    {
        QTest::addColumn<bool>("start");
        QTest::newRow("保存配置") << false;
        QTest::newRow("开始运行") << true;
    }
    void periodNotSavedIsTold()
    {
        QFETCH(bool, start);
        // Config.ini starts out holding index 4 and must still hold exactly these bytes at the
        // end.
        const QByteArray before("[UserConfig]\nIntervalPeriodIndex=4\n");
        QFile file(m_dir->filePath(QStringLiteral("Config.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        // Read-only permissions make the dialog's save of the period fail.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        PublishingSettingsDialog &dialog = makeDialog();
        child<QRadioButton>(&dialog, "oneHourRadio")->click();
        m_recorder->setAnswer(MessageAnswer::Yes);
        (start ? child<QPushButton>(&dialog, "okButton") : child<QPushButton>(&dialog, "saveConfigButton"))->click();
        const QString notSaved = QStringLiteral("发布周期未能保存到配置文件，下次将不会保留！");
        // On a start the confirmation comes first and the warning about the period that was not
        // saved comes last.
        const QStringList shown = start ? QStringList{"您确定要立即运行自动发布吗?", notSaved} : QStringList{notSaved};
        QCOMPARE(m_recorder->texts(), shown);
        QCOMPARE(m_recorder->calls().last().icon, MessageIcon::Warning);
        QCOMPARE(m_recorder->calls().last().caption, QStringLiteral("警告"));
        if (start)
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        else
            QVERIFY(dialog.isVisible());
        // A start still runs with the chosen one-hour period, 3,600,000 ms, while the save button
        // alone hands back nothing.
        QCOMPARE(dialog.settings.periodMs, start ? 3600000 : 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

VANTREL_TEST_MAIN(TestPublishConfig)
#include "test_autopub_dialog.moc"
