/*
 * Tests the dialog that maps each record field ("target") to a source column for source kinds "0",
 * "1" and "2", along with the helpers behind it. Every test starts in its own temporary folder,
 * which is set as the program folder, and every message box is captured instead of shown, so
 * Config.ini and any warnings can be checked afterwards. Data-driven tests cover three things:
 * that defaults appear in each kind's column list, how combo text turns into a stored value and a
 * shown index, and the full path from a seeded Config.ini through opening, editing and confirming
 * to the written file. Other tests cover restoring defaults through runFieldMappingDialog,
 * refusing unknown kinds, an unwritable Config.ini, and the dialog's labels, tab order and locked
 * key column.
 */
#include "core/ErpProfiles.h"
#include "core/FieldMappingTypes.h"
#include "core/ProgramSettings.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/FieldMappingDialog.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

using KeyValueList = QMap<QString, QString>;

namespace
{
// The exact warning a confirm must raise when the kind given to setSoftType is not a known one; it
// is compared verbatim, so the dialog's wording and this text must change together.
const QString RefusalText = u"无法获取您选择的软件类型和版本信息，请重新选择软件类型以及版本信息，然后重试！"_s;

// The kind of a source-kind text the tables name a source by ("0", "1", "2").
ErpKind kindOf(const QString &softType)
{
    // An unknown kind text gives no value here, and qFatal stops the whole run so a typo in a data
    // row cannot quietly become some other kind.
    const std::optional<ErpKind> kind = erpKindOfSoftType(softType);
    if (!kind)
        qFatal("no source kind %s", qPrintable(softType));
    return *kind;
}

// Unlike mapping, this does not check the result, so data rows must name targets that exist.
int targetIndex(const char16_t *name)
{
    return fieldTargetIndex(name);
}

QComboBox *targetCombo(QWidget *form, int target)
{
    // Finds the combo by the object name FieldTargets lists for that target, so the dialog must
    // name its combos exactly as the table does or this returns null.
    return form->findChild<QComboBox *>(FieldTargets[target].comboName.toString());
}

QPushButton *button(QWidget *form, const char *name)
{
    // Buttons are found by object name ("okButton", "cancelButton", "setDefaultButton"), and
    // callers click the result without checking it.
    return form->findChild<QPushButton *>(QString::fromLatin1(name));
}
} // namespace

// Each private slot is one test function; init and cleanup wrap every function and every data row.
class TestFieldConfig : public QObject
{
    Q_OBJECT

  private:
    // Created in init and destroyed in cleanup, so a Config.ini written by one row never reaches
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Every message box raised since init, in order, recorded by the hook instead of being shown.
    QList<MessageBoxCall> m_boxes;

    QByteArray configBytes() const
    {
        // A missing or unreadable file reads as empty bytes, which setConfigBytes turns back into
        // no file, so the pair round-trips the absent case too.
        QFile file(m_dir->filePath(u"Config.ini"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The mapping of values (target -> column) with the other targets empty.
    // Puts Config.ini back as bytes held it; empty bytes: no file.
    void setConfigBytes(const QByteArray &bytes) const
    {
        QFile file(m_dir->filePath(u"Config.ini"_s));
        if (bytes.isEmpty()) {
            QVERIFY(!file.exists() || file.remove());
            return;
        }
        // Truncate keeps a shorter content from leaving the tail of the old file behind.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Keys are target names such as "PartNo", not combo names; an unknown name aborts the run, and
    // every target not named keeps the value a default-constructed FieldConfig gives it.
    static FieldConfig mapping(const QString &softType, const KeyValueList &values)
    {
        FieldConfig config;
        config.kind = kindOf(softType);
        for (auto it = values.begin(); it != values.end(); ++it) {
            const int target = fieldTargetIndex(it.key());
            if (target < 0)
                qFatal("no target %s", qPrintable(it.key()));
            fieldValue(config, target) = it.value();
        }
        return config;
    }

    // Stores values as the dialog's "确认" does, every target of the source (those not named empty); with no
    // values there is no Config.ini at all.
    static void store(const QString &softType, const KeyValueList &values)
    {
        // Writing nothing when there are no values is what lets rows with an empty "stored" start
        // without any Config.ini.
        if (!values.isEmpty())
            QVERIFY(writeFieldConfig(mapping(softType, values)));
    }

    // Edits like "partNameCombo=PEIJ_MC" (typed text) or "partNameCombo#0" (picked item).
    static void apply(QWidget *form, const QStringList &edits)
    {
        for (const QString &edit : edits) {
            // For example, "partNameCombo=PEIJ_MC" splits on '=' into a combo name and text set
            // with setEditText, while "partNameCombo#0" splits on '#' and selects item 0.
            const bool typed = edit.contains(u'=');
            const QStringList parts = edit.split(typed ? u'=' : u'#');
            auto *combo = form->findChild<QComboBox *>(parts.at(0));
            // If this fails, the message names the combo that could not be found.
            QVERIFY2(combo, qPrintable(parts.at(0)));
            if (typed)
                combo->setEditText(parts.at(1));
            else
                combo->setCurrentIndex(parts.at(1).toInt());
        }
    }

    // Opens the dialog for a source, types a column for one target and presses "确认".
    static void typeAndConfirm(FieldMappingDialog &form, const QString &softType, const char16_t *target,
                               const QString &text)
    {
        // The version is left empty; only the one named target is typed before okButton is
        // pressed, so every other combo keeps what the dialog loaded.
        form.setSoftType(softType, QString());
        form.show();
        targetCombo(&form, targetIndex(target))->setEditText(text);
        button(&form, "okButton")->click();
    }

    void checkOneWarning(const QString &text) const
    {
        // Exactly one box must have been raised; a second warning or none at all fails here,
        // before its text, caption and icon are compared.
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.at(0).text, text);
        QCOMPARE(m_boxes.at(0).caption, u"警告"_s);
        QCOMPARE(m_boxes.at(0).icon, MessageIcon::Warning);
    }

  private slots:
    // Runs before each test function and data row: the new folder becomes the program folder, so
    // Config.ini is read and written there, and the hook answers Ok to every box so no modal box
    // blocks the run.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        overrideProgramFolder(m_dir->path());
        m_boxes.clear();
        setMessageBoxHook([this](const MessageBoxCall &call) {
            m_boxes.append(call);
            return MessageAnswer::Ok;
        });
    }

    void cleanup()
    {
        // The hook and the folder override are cleared before the folder is deleted, so nothing
        // later points at a removed path.
        setMessageBoxHook({});
        overrideProgramFolder({});
        m_dir.reset();
    }

    // Every default names a column of its own list, so "恢复默认" never leaves a combo empty by a typo.
    void defaultsAreInTheirLists_data()
    {
        // Each row names a kind, one target and the item text that restoring defaults should
        // select for it.
        QTest::addColumn<QString>("softType");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("shown"); // the item "恢复默认" selects
        QTest::newRow("maker key") << "0" << targetIndex(u"PartNo") << "PartNo";
        QTest::newRow("maker stock is Amount") << "0" << targetIndex(u"StockAmount") << "Amount";
        QTest::newRow("maker model") << "0" << targetIndex(u"PartModel") << "ModeName";
        QTest::newRow("Bossed key") << "1" << targetIndex(u"PartNo") << "peij_no";
        QTest::newRow("Bossed mixed case") << "1" << targetIndex(u"PartUniversalNum") << "peij_th_ty";
        QTest::newRow("Bossed price") << "1" << targetIndex(u"SalePrice3") << "jiag_x3";
        QTest::newRow("Bossed no OE") << "1" << targetIndex(u"OENo") << "无";
        QTest::newRow("Bossed no PartSpec") << "1" << targetIndex(u"PartSpec") << "无";
        QTest::newRow("Bossed no price 4") << "1" << targetIndex(u"SalePrice4") << "无";
        QTest::newRow("SiHui key") << "2" << targetIndex(u"PartNo") << "PartCode";
        QTest::newRow("SiHui PartSpec") << "2" << targetIndex(u"PartSpec") << "Spec";
        QTest::newRow("SiHui make") << "2" << targetIndex(u"Make") << "Import";
        QTest::newRow("SiHui no standard") << "2" << targetIndex(u"Standard") << "无";
    }

    void defaultsAreInTheirLists()
    {
        QFETCH(QString, softType);
        QFETCH(int, target);
        QFETCH(QString, shown);
        const ErpKind kind = kindOf(softType);
        const FieldColumnList list = fieldConfigColumnList(kind);
        // Every row also checks all targets of its kind, so any default missing from its list
        // fails whichever row runs first; the lookup ignores case.
        for (int i = 0; i < int(FieldTargets.size()); ++i)
            QVERIFY2(indexOfIgnoreCase(list.values, defaultFieldColumn(kind, i)) >= 0,
                     qPrintable(FieldTargets[i].name.toString()));
        // values and items are parallel lists: the index found for the default in values picks the
        // shown text in items, so for kind "0" the StockAmount default must sit where items shows
        // "Amount".
        QCOMPARE(list.items.value(indexOfIgnoreCase(list.values, defaultFieldColumn(kind, target))), shown);
        // Target 0 is the key column, and its default must be the key column the kind reports.
        QCOMPARE(fieldConfigKeyColumn(kind), defaultFieldColumn(kind, 0));
    }

    // The same text "无" gives a different stored index depending on the target, and text that
    // matches no item gets -1, so each case has its own row.
    void comboValueAndStoredIndex_data()
    {
        QTest::addColumn<QString>("softType");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");   // stored by "确认" for that combo text
        QTest::addColumn<int>("storedIndex"); // item shown for that text when read back from Config.ini
        QTest::newRow("typed upper case") << "1" << targetIndex(u"PartName") << "PEIJ_MC"
                                          << "peij_mc" << 2;
        QTest::newRow("none item") << "0" << targetIndex(u"PartName") << "无"
                                   << "" << -1;
        QTest::newRow("none text for OE") << "0" << targetIndex(u"OENo") << "无"
                                          << "" << 0;
        QTest::newRow("none text for PartSpec") << "1" << targetIndex(u"PartSpec") << "无"
                                                << "" << 0;
        QTest::newRow("none text for standard") << "2" << targetIndex(u"Standard") << "无"
                                                << "" << 0;
        QTest::newRow("none text for price 4") << "0" << targetIndex(u"SalePrice4") << "无"
                                               << "" << 0;
        QTest::newRow("none text for price 5") << "1" << targetIndex(u"SalePrice5") << "无"
                                               << "" << 0;
        QTest::newRow("empty") << "0" << targetIndex(u"Brand") << ""
                               << "" << 0;
        QTest::newRow("unknown column") << "0" << targetIndex(u"Brand") << "MyBrand"
                                        << "MyBrand" << -1;
        QTest::newRow("other case of a column") << "0" << targetIndex(u"StockAmount") << "amount"
                                                << "Amount" << 14;
        QTest::newRow("column of another source") << "2" << targetIndex(u"PartNo") << "Peij_No"
                                                  << "Peij_No" << -1;
    }

    void comboValueAndStoredIndex()
    {
        QFETCH(QString, softType);
        QFETCH(int, target);
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(int, storedIndex);
        const FieldColumnList list = fieldConfigColumnList(kindOf(softType));
        // fieldComboValue turns combo text into what confirm writes; for example, typed "amount"
        // becomes the list's own spelling "Amount", while an unknown "MyBrand" is kept as typed.
        QCOMPARE(fieldComboValue(list, text), value);
        // storedFieldIndex gives the item a combo should show when that text is read back from
        // Config.ini for this target.
        QCOMPARE(storedFieldIndex(list, target, text), storedIndex);
    }

    void showAndConfirm_data()
    {
        QTest::addColumn<QString>("softType");
        QTest::addColumn<KeyValueList>("stored"); // target -> column before opening; none: no Config.ini
        QTest::addColumn<KeyValueList>("shown");  // combo -> text after opening
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<KeyValueList>("written"); // target -> column after "确认"; targets not named are ""

        // With nothing stored, only the key combo shows a default column, the other combos show
        // "无", and confirm writes just the key.
        QTest::newRow("no keys stored") << "0" << KeyValueList{}
                                        << KeyValueList{{u"partNoCombo"_s, u"PartNo"_s},
                                                        {u"partNameCombo"_s, u"无"_s},
                                                        {u"salePrice5Combo"_s, u"无"_s}}
                                        << QStringList{} << KeyValueList{{u"PartNo"_s, u"PartNo"_s}};
        QTest::newRow("Bossed key default selects lower case")
            << "1" << KeyValueList{} << KeyValueList{{u"partNoCombo"_s, u"peij_no"_s}} << QStringList{}
            << KeyValueList{{u"PartNo"_s, u"peij_no"_s}};
        QTest::newRow("SiHui key default") << "2" << KeyValueList{} << KeyValueList{{u"partNoCombo"_s, u"PartCode"_s}}
                                           << QStringList{} << KeyValueList{{u"PartNo"_s, u"PartCode"_s}};
        QTest::newRow("typed PEIJ_MC stores the list's spelling")
            << "1" << KeyValueList{{u"PartNo"_s, u"peij_no"_s}} << KeyValueList{}
            << QStringList{u"partNameCombo=PEIJ_MC"_s}
            << KeyValueList{{u"PartNo"_s, u"peij_no"_s}, {u"PartName"_s, u"peij_mc"_s}};
        // Values stored in a different case are shown and written back in the list's spelling, so
        // one confirm with no edits rewrites them.
        QTest::newRow("stored in another case")
            << "1"
            << KeyValueList{{u"PartNo"_s, u"peij_no"_s}, {u"PartName"_s, u"PEIJ_MC"_s}, {u"Brand"_s, u"Peij_PP"_s}}
            << KeyValueList{{u"partNameCombo"_s, u"peij_mc"_s}, {u"brandCombo"_s, u"peij_pp"_s}} << QStringList{}
            << KeyValueList{{u"PartNo"_s, u"peij_no"_s}, {u"PartName"_s, u"peij_mc"_s}, {u"Brand"_s, u"peij_pp"_s}};
        const KeyValueList noneStored{{u"PartNo"_s, u"PartNo"_s}, {u"PartName"_s, u"无"_s}, {u"OENo"_s, u"无"_s},
                                      {u"PartSpec"_s, u"无"_s},   {u"Standard"_s, u"无"_s}, {u"SalePrice4"_s, u"无"_s},
                                      {u"SalePrice5"_s, u"无"_s}};
        // A stored "无" never comes back as a value: for PartName the combo shows empty text, for
        // the other targets it shows "无", and every one is written back empty.
        QTest::newRow("stored 无") << "0" << noneStored
                                   << KeyValueList{{u"partNameCombo"_s, u""_s},     {u"oeNoCombo"_s, u"无"_s},
                                                   {u"partSpecCombo"_s, u"无"_s},   {u"standardCombo"_s, u"无"_s},
                                                   {u"salePrice4Combo"_s, u"无"_s}, {u"salePrice5Combo"_s, u"无"_s}}
                                   << QStringList{} << KeyValueList{{u"PartNo"_s, u"PartNo"_s}};
        QTest::newRow("picking 无 stores empty")
            << "0" << KeyValueList{{u"PartNo"_s, u"PartNo"_s}, {u"PartName"_s, u"PartName"_s}, {u"Area"_s, u"Area"_s}}
            << KeyValueList{{u"partNameCombo"_s, u"PartName"_s}} << QStringList{u"partNameCombo#0"_s}
            << KeyValueList{{u"PartNo"_s, u"PartNo"_s}, {u"Area"_s, u"Area"_s}};
        // A column typed by hand that is not in the list is kept as typed, while the next row
        // shows that the same column, when read from the file, is blanked and dropped on confirm.
        QTest::newRow("typed unknown column stored as typed")
            << "0" << KeyValueList{} << KeyValueList{} << QStringList{u"makeCombo=QualityGrade"_s}
            << KeyValueList{{u"PartNo"_s, u"PartNo"_s}, {u"Make"_s, u"QualityGrade"_s}};
        QTest::newRow("unknown stored column shows empty and is dropped")
            << "0" << KeyValueList{{u"PartNo"_s, u"PartNo"_s}, {u"Make"_s, u"QualityGrade"_s}}
            << KeyValueList{{u"makeCombo"_s, u""_s}} << QStringList{} << KeyValueList{{u"PartNo"_s, u"PartNo"_s}};
    }

    void showAndConfirm()
    {
        QFETCH(QString, softType);
        QFETCH(KeyValueList, stored);
        QFETCH(KeyValueList, shown);
        QFETCH(QStringList, edits);
        QFETCH(KeyValueList, written);
        // Seeds the file first, so the dialog opens onto the stored mapping and "before" records
        // the exact bytes it started from.
        store(softType, stored);
        const QByteArray before = configBytes();

        FieldMappingDialog form(nullptr);
        form.setSoftType(softType, QString());
        form.show();
        for (auto it = shown.begin(); it != shown.end(); ++it)
            QCOMPARE(form.findChild<QComboBox *>(it.key())->currentText(), it.value());
        apply(&form, edits);
        button(&form, "okButton")->click();

        QCOMPARE(form.result(), int(QDialog::Accepted));
        // A successful confirm raises no box at all.
        QVERIFY(m_boxes.isEmpty());
        const FieldConfig expected = mapping(softType, written);
        QCOMPARE(form.curFieldConfig, expected);
        // Reading the file back must give the same mapping the dialog hands to its caller, which
        // proves the stored mapping and the returned one agree.
        QCOMPARE(readFieldConfig(kindOf(softType), QString(), u"<absent>"_s), expected);
        // Every target is written, the empty ones too, and only to the source's own section: the file is
        // what storing the expected mapping makes of the file as it was before.
        const QByteArray after = configBytes();
        // Restoring the old bytes before writing the expected mapping matters: writing onto the
        // dialog's own output could mask keys or sections the dialog changed.
        setConfigBytes(before);
        QVERIFY(writeFieldConfig(expected));
        QCOMPARE(after, configBytes());
    }

    // "恢复默认" only changes the combos: "取消" keeps the file and the caller's mapping, "确认" stores it.
    void setDefaultThenCancelOrConfirm_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false;
        QTest::newRow("confirm") << true;
    }

    void setDefaultThenCancelOrConfirm()
    {
        QFETCH(bool, confirm);
        // Seeds source "1" with a key and a PartName that differs from its default, so the test
        // can see whether restoring defaults reached the file.
        store(u"1"_s, {{u"PartNo"_s, u"peij_no"_s}, {u"PartName"_s, u"peij_th"_s}});
        const QByteArray before = configBytes();
        FieldConfig callers = readFieldConfig(ErpKind::BossedWd, QString(), u"PartNo"_s);
        const FieldConfig original = callers;
        QWidget owner;

        QString defaultShown;
        // runFieldMappingDialog waits until the dialog closes, so the buttons are pressed from
        // this zero-delay timer, which runs once control is back in an event loop with the dialog
        // open.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(findWindow<FieldMappingDialog>());
            QCOMPARE(findWindow<FieldMappingDialog>()->parentWidget(), &owner);
            button(findWindow<FieldMappingDialog>(), "setDefaultButton")->click();
            // Read after restoring defaults but before closing: PartUniversalNum was never stored,
            // so only restoring defaults can make it show the kind's default.
            defaultShown =
                targetCombo(findWindow<FieldMappingDialog>(), targetIndex(u"PartUniversalNum"))->currentText();
            button(findWindow<FieldMappingDialog>(), confirm ? "okButton" : "cancelButton")->click();
        });
        const bool accepted = runFieldMappingDialog(&owner, u"1"_s, u"王道系列"_s, callers);

        QCOMPARE(accepted, confirm);
        QCOMPARE(defaultShown, u"peij_th_ty"_s);
        // Whichever button is pressed, no dialog is left open or kept as a child of the owner.
        QVERIFY(!findWindow<FieldMappingDialog>());
        QVERIFY(owner.findChildren<FieldMappingDialog *>().isEmpty());
        if (!confirm) {
            // Cancel leaves the file byte for byte as it was and the caller's struct unchanged,
            // even though the combos were reset.
            QCOMPARE(configBytes(), before);
            QCOMPARE(callers, original);
            return;
        }
        // The opener's version goes with the mapping.
        QCOMPARE(callers, readFieldConfig(ErpKind::BossedWd, u"王道系列"_s, QString()));
        QVERIFY(callers.kind == ErpKind::BossedWd);
        QCOMPARE(callers.softVersion, u"王道系列"_s);
        QCOMPARE(callers.fieldConfigValuePartName, u"peij_mc"_s);
        QCOMPARE(callers.fieldConfigValuePartUniversalNum, u"peij_th_ty"_s);
        QCOMPARE(callers.fieldConfigValueOENo, QString());
        QCOMPARE(callers.fieldConfigValueSalePrice3, u"jiag_x3"_s);
    }

    void confirmRefusesUnknownSoftType_data()
    {
        QTest::addColumn<QString>("softType");
        // The kind text must match exactly: empty, an unlisted "3", and "1" with a leading space
        // are all refused.
        QTest::newRow("empty") << "";
        QTest::newRow("online ERP") << "3";
        QTest::newRow("padded") << " 1";
    }

    void confirmRefusesUnknownSoftType()
    {
        QFETCH(QString, softType);
        FieldMappingDialog form(nullptr);
        typeAndConfirm(form, softType, u"PartName", u"PartName"_s);

        checkOneWarning(RefusalText);
        // A refused confirm keeps the dialog open and rejected, leaves curFieldConfig at its
        // default and creates no Config.ini.
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(form.curFieldConfig, FieldConfig());
        QVERIFY(!QFile::exists(m_dir->filePath(u"Config.ini"_s)));
    }

    // A mapping that cannot be saved still serves the search, and the dealer is told it was not kept.
    void confirmWithUnwritableConfigWarns()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(u"Config.ini"_s)); // a folder where the file should be
        FieldMappingDialog form(nullptr);
        typeAndConfirm(form, u"2"_s, u"Brand", u"brand"_s);

        // The failed save warns once, yet the dialog still accepts; curFieldConfig holds the
        // kind's default key and the typed "brand" in the list's spelling.
        checkOneWarning(FieldConfigNotSavedText);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.curFieldConfig.fieldConfigValuePartNo, u"PartCode"_s);
        QCOMPARE(form.curFieldConfig.fieldConfigValueBrand, u"Brand"_s);
    }

    void layoutLabelsAndKeyColumn()
    {
        FieldMappingDialog form(nullptr);
        form.setSoftType(u"0"_s, QString());
        form.show();
        QCOMPARE(form.windowTitle(), u"字段配置"_s);
        QList<QWidget *> combos;
        for (int i = 0; i < int(FieldTargets.size()); ++i) {
            QComboBox *combo = targetCombo(&form, i);
            QVERIFY(combo && combo->isEditable());
            QLabel *label = nullptr;
            for (QLabel *candidate : form.findChildren<QLabel *>())
                if (candidate->buddy() == combo)
                    label = candidate;
            QVERIFY2(label, qPrintable(FieldTargets[i].comboName.toString()));
            QCOMPARE(label->text(), FieldTargets[i].label.toString());
            // Every combo offers the same number of items for kind "0".
            QCOMPARE(combo->count(), 20);
            combos.append(combo);
        }
        // Tab moves through the combos in record order.
        QList<QWidget *> chain;
        // Follows the focus chain from the first combo and collects the combos in the order they
        // are first reached.
        for (QWidget *w = combos.first(); chain.size() < combos.size(); w = w->nextInFocusChain()) {
            if (combos.contains(w) && !chain.contains(w))
                chain.append(w);
            // If the chain loops back to the first combo before every combo is seen, this check
            // fails and ends the test, which keeps the loop from running forever.
            QVERIFY(w->nextInFocusChain() != combos.first() || chain.size() == combos.size());
        }
        QCOMPARE(chain, combos);
        // The source it edits and the columns it offers are nothing the dealer sees: no field shows them.
        for (const char *unseen :
             {"erpProductEdit", "programVersionEdit", "wexelCommonCombo", "bossedCommonCombo", "siHuiCommonCombo"}) {
            const QWidget *widget = form.findChild<QWidget *>(QString::fromLatin1(unseen));
            // A widget that is absent passes the same as one that exists but is hidden.
            QVERIFY2(!widget || !widget->isVisible(), unseen);
        }

        // The key column cannot be changed from the keyboard or the mouse wheel.
        QComboBox *partNo = targetCombo(&form, 0);
        QVERIFY(partNo->lineEdit()->isReadOnly());
        partNo->setFocus();
        // On an ordinary editable combo, Down would select the next item and typing would change
        // the text; the key combo must ignore both and still show its default.
        QTest::keyClick(partNo, Qt::Key_Down);
        QTest::keyClicks(partNo->lineEdit(), u"X"_s);
        QCOMPARE(partNo->currentText(), u"PartNo"_s);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in this .cpp file.
VANTREL_TEST_MAIN(TestFieldConfig)
#include "test_field_config.moc"
