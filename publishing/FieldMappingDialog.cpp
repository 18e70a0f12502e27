/*
 * Lets the dealer map each target field of a part record to a source column for source type "0",
 * "1" or "2", saves the mapping in that type's settings section, and returns it to the caller.
 * ExecuteFieldConfig creates the dialog, passes in the type and version, and runs it. On a
 * non-spontaneous show, FormShow copies the type's column list from one of three list combos into
 * every target combo, then selects the stored value. confirm turns each combo's text back into a
 * value, writes it and keeps the result in CurFieldConfig; restoreDefaults selects the built-in
 * columns instead. The key column combo is locked.
 */
#include "publishing/FieldMappingDialog.h"

#include "core/ErpProfiles.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "ui_FieldMappingDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

#include <utility>

using namespace Qt::StringLiterals;

// Shown by confirm when any settings key failed to write; the mapping still goes back to the
// caller.
const QString FieldConfigNotSavedText = u"字段配置未能保存到配置文件，新的配置只在本次使用！"_s;

namespace
{
// The first entry of every non-empty column list; its value is the empty string, so choosing it
// leaves a target unmapped.
const QString NoneItem = QStringLiteral("无");

// Source columns offered for type "0", in the order the combos list them.
QStringList WexelColumns()
{
    return {u"PartNo"_s,
            u"PartName"_s,
            u"OENo"_s,
            u"PartNum"_s,
            u"PartUniversalNum"_s,
            u"Brand"_s,
            u"ModeName"_s,
            u"PartUniversalMode"_s,
            u"Area"_s,
            u"PartSpec"_s,
            u"Standard"_s,
            u"Make"_s,
            u"Unit"_s,
            u"Amount"_s,
            u"SalePrice1"_s,
            u"SalePrice2"_s,
            u"SalePrice3"_s,
            u"SalePrice4"_s,
            u"SalePrice5"_s};
}

QStringList BossedColumns()
{
    return {u"peij_no"_s, u"peij_mc"_s, u"peij_th"_s, u"peij_th_ty"_s, u"peij_cx"_s, u"peij_cx_ty"_s, u"peij_cd"_s,
            u"peij_pp"_s, u"peij_jk"_s, u"peij_dw"_s, u"peij_kc"_s,    u"jiag_x1"_s, u"jiag_x2"_s,    u"jiag_x3"_s};
}

QStringList SiHuiColumns()
{
    return {u"PartCode"_s, u"PartName"_s,      u"Spec"_s,      u"SpecialType"_s, u"CommonSpecialType"_s,
            u"CarType"_s,  u"CommonCarType"_s, u"Brand"_s,     u"Produce"_s,     u"Import"_s,
            u"Unit"_s,     u"Amount"_s,        u"OutPrice1"_s, u"OutPrice2"_s,   u"OutPrice3"_s};
}

// Default columns in record order; empty where the source has no column for the target.
const std::array<const char16_t *, 19> WexelDefaults{u"PartNo",
                                                     u"PartName",
                                                     u"OENo",
                                                     u"PartNum",
                                                     u"PartUniversalNum",
                                                     u"Brand",
                                                     u"ModeName",
                                                     u"PartUniversalMode",
                                                     u"Area",
                                                     u"PartSpec",
                                                     u"Standard",
                                                     u"Make",
                                                     u"Unit",
                                                     u"Amount",
                                                     u"SalePrice1",
                                                     u"SalePrice2",
                                                     u"SalePrice3",
                                                     u"SalePrice4",
                                                     u"SalePrice5"};
// Entries are matched case-insensitively, so "Peij_No" selects the listed "peij_no" and
// "Peij_TH_Ty" selects "peij_th_ty".
const std::array<const char16_t *, 19> BossedDefaults{u"Peij_No", u"Peij_Mc", u"",           u"Peij_Th", u"Peij_TH_Ty",
                                                      u"Peij_PP", u"Peij_Cx", u"Peij_Cx_Ty", u"Peij_Cd", u"",
                                                      u"",        u"Peij_Jk", u"Peij_Dw",    u"Peij_Kc", u"Jiag_x1",
                                                      u"Jiag_x2", u"Jiag_x3", u"",           u""};
// Entry 2 is empty, so the OENo target defaults to the none entry for this type.
const std::array<const char16_t *, 19> SiHuiDefaults{u"PartCode",
                                                     u"PartName",
                                                     u"",
                                                     u"SpecialType",
                                                     u"CommonSpecialType",
                                                     u"Brand",
                                                     u"CarType",
                                                     u"CommonCarType",
                                                     u"Produce",
                                                     u"Spec",
                                                     u"",
                                                     u"Import",
                                                     u"Unit",
                                                     u"Amount",
                                                     u"OutPrice1",
                                                     u"OutPrice2",
                                                     u"OutPrice3",
                                                     u"",
                                                     u""};

// Returns nullptr for any type other than "0", "1" or "2"; every caller checks for it.
const std::array<const char16_t *, 19> *Defaults(const QString &softType)
{
    if (softType == u"0")
        return &WexelDefaults;
    if (softType == u"1")
        return &BossedDefaults;
    if (softType == u"2")
        return &SiHuiDefaults;
    return nullptr;
}

// Targets that some source has no column for: for these a stored "无" also stands for "not mapped".
bool AcceptsStoredNoneText(int target)
{
    static const QStringList keys{u"OENo"_s, u"PartSpec"_s, u"Standard"_s, u"SalePrice4"_s, u"SalePrice5"_s};
    // Indexes FieldTargets directly, so target must be a valid index into it.
    return keys.contains(FieldTargets[target].Name.toString());
}
} // namespace

// Returns two parallel lists of equal length: Items are the display texts and Values are the
// stored texts, with NoneItem paired with an empty value at position 0. For type "1" this gives 15
// entries. An unknown type gives two empty lists.
FieldColumnList FieldConfigColumnList(const QString &softType)
{
    QStringList columns;
    if (softType == u"0")
        columns = WexelColumns();
    else if (softType == u"1")
        columns = BossedColumns();
    else if (softType == u"2")
        columns = SiHuiColumns();
    else
        return {};
    // Position 0 is the only entry whose display text and value differ.
    return {QStringList{NoneItem} + columns, QStringList{QString()} + columns};
}

// Entry 0 of the defaults, e.g. "PartNo" for type "0" and "Peij_No" for type "1"; empty for an
// unknown type.
QString FieldConfigKeyColumn(const QString &softType)
{
    const auto *defaults = Defaults(softType);
    return defaults ? QString::fromUtf16((*defaults)[0]) : QString();
}

// Returns an empty string for an unknown type, a target outside 0..18, or a target with no source
// column.
QString DefaultFieldColumn(const QString &softType, int target)
{
    const auto *defaults = Defaults(softType);
    return defaults && target >= 0 && target < int(defaults->size()) ? QString::fromUtf16((*defaults)[target])
                                                                     : QString();
}

// Returns the first case-insensitive match, or -1 when none matches or the list is empty.
int IndexOfIgnoreCase(const QStringList &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Turns a combo's shown text into the value to store: the none entry gives "", a listed column
// gives its value, and text typed in that matches no item is returned unchanged.
QString FieldComboValue(const FieldColumnList &list, const QString &text)
{
    const int index = IndexOfIgnoreCase(list.Items, text);
    return index >= 0 && index < list.Values.size() ? list.Values.at(index) : text;
}

// Finds which combo entry a stored value selects: an empty stored value matches position 0,
// because Values[0] is empty. A stored NoneItem also maps to position 0, but only for the five
// targets some source lacks. For any other target it finds no match and returns -1.
int StoredFieldIndex(const FieldColumnList &list, int target, const QString &stored)
{
    // The non-empty check keeps index 0 from being returned for an empty list.
    if (stored == NoneItem && AcceptsStoredNoneText(target) && !list.Values.isEmpty())
        return 0;
    return IndexOfIgnoreCase(list.Values, stored);
}

// Three list combos, one per source type, hold the column lists that FormShow copies into the
// target combos.
FieldMappingDialog::FieldMappingDialog(QWidget *owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::FieldMappingDialog>())
{
    m_ui->setupUi(this);
    SetFormFont(this, SongTiFont(14));
    setFixedSize(813, 317);
    SetFormColor(this, Qt::white);

    const std::pair<QComboBox *, const char16_t *> lists[] = {
        {m_ui->wexelCommonCombo, u"0"}, {m_ui->bossedCommonCombo, u"1"}, {m_ui->siHuiCommonCombo, u"2"}};
    for (const auto &[combo, softType] : lists) {
        const FieldColumnList list = FieldConfigColumnList(QString::fromUtf16(softType));
        for (int i = 0; i < list.Items.size(); ++i)
            combo->addItem(list.Items.at(i), list.Values.at(i));
    }
    // m_targetCombos follows FieldTargets order, so index i in every loop below is target i,
    // looked up by the combo's object name.
    for (size_t i = 0; i < FieldTargets.size(); ++i)
        m_targetCombos[i] = findChild<QComboBox *>(FieldTargets[i].ComboName.toString());

    // The key column cannot be changed: no typing, no drop-down, tool-tip background.
    QComboBox *partNo = m_ui->partNoCombo;
    // The palette is set on both the combo and its line edit so the whole box shows the tool-tip
    // background.
    partNo->lineEdit()->setReadOnly(true);
    QPalette tip = partNo->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    partNo->setPalette(tip);
    partNo->lineEdit()->setPalette(tip);
    // eventFilter then swallows the input that could change the selection.
    partNo->installEventFilter(this);

    connect(m_ui->okButton, &QPushButton::clicked, this, &FieldMappingDialog::confirm);
    connect(m_ui->setDefaultButton, &QPushButton::clicked, this, &FieldMappingDialog::restoreDefaults);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

FieldMappingDialog::~FieldMappingDialog() = default;

void FieldMappingDialog::SetSoftType(const QString &softType, const QString &softVersion)
{
    m_ui->erpProductEdit->setText(softType);
    m_ui->programVersionEdit->setText(softVersion);
}

QString FieldMappingDialog::SoftType() const
{
    return m_ui->erpProductEdit->text();
}

QComboBox *FieldMappingDialog::SourceColumnList() const
{
    const QString softType = SoftType();
    if (softType == u"0")
        return m_ui->wexelCommonCombo;
    if (softType == u"1")
        return m_ui->bossedCommonCombo;
    if (softType == u"2")
        return m_ui->siHuiCommonCombo;
    return nullptr;
}

FieldColumnList FieldMappingDialog::ComboList(const QComboBox *combo)
{
    FieldColumnList list;
    for (int i = 0; combo && i < combo->count(); ++i) {
        list.Items.append(combo->itemText(i));
        list.Values.append(combo->itemData(i).toString());
    }
    return list;
}

void FieldMappingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar is shown again by the system: that must not undo the dealer's picks.
    if (event->spontaneous())
        return;
    // Centres the dialog on the available area of its screen each time it is shown.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RunHandler([this] { FormShow(); });
}

bool FieldMappingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->partNoCombo) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        // Clicks and wheel turns would open the drop-down or step through items, so they are
        // consumed.
        case QEvent::Wheel: return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Every key except Tab and Backtab is consumed, so focus can still move through the
            // key combo.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FieldMappingDialog::FormShow()
{
    // The dialog shows what the settings file holds for the source, not the opener's copy.
    const FieldColumnList list = ComboList(SourceColumnList());
    const FieldConfig stored =
        ReadFieldConfig(SoftType(), m_ui->programVersionEdit->text(), FieldConfigKeyColumn(SoftType()));
    // Every target combo is refilled on each show, so a change of source type between shows brings
    // in the new column list. An unknown type has no list combo, and the target combos end up
    // empty.
    for (size_t i = 0; i < m_targetCombos.size(); ++i) {
        QComboBox *combo = m_targetCombos[i];
        combo->clear();
        for (int j = 0; j < list.Items.size(); ++j)
            combo->addItem(list.Items.at(j), list.Values.at(j));
        // FieldValue reads the stored field for target i; the parallel loop order is what ties it
        // to combo i.
        const int index = StoredFieldIndex(list, int(i), FieldValue(stored, int(i)));
        combo->setCurrentIndex(index);
        // An index of -1 clears the selection, but an editable combo can keep text; it is cleared
        // so the field is shown blank.
        if (index < 0)
            combo->setEditText(QString());
    }
}

void FieldMappingDialog::confirm()
{
    RunHandler([this] {
        const QString section = ErpSettingsSection(SoftType());
        // An empty section means the type has no settings section; the dealer is warned and Abort
        // is called before anything is written.
        if (section.isEmpty()) {
            ShowMessage(
                this, QStringLiteral("无法获取您选择的软件类型和版本信息，请重新选择软件类型以及版本信息，然后重试！"),
                QStringLiteral("警告"), MessageIcon::Warning);
            Abort();
        }
        FieldConfig config;
        config.SoftType = SoftType();
        config.SoftVersion = m_ui->programVersionEdit->text();
        // Each write comes before the && so every key is attempted even after an earlier one
        // failed.
        bool saved = true;
        for (size_t i = 0; i < m_targetCombos.size(); ++i) {
            const QString value = FieldComboValue(ComboList(m_targetCombos[i]), m_targetCombos[i]->currentText());
            saved = WriteConfigString(section, FieldTargets[i].SettingsKey.toString(), value) && saved;
            // The config gets the same value that was written, so the caller's copy matches the
            // settings file when all writes succeed.
            FieldValue(config, int(i)) = value;
        }
        // The search still gets the new mapping, but the dealer must know it will not be there next time.
        if (!saved)
            ShowMessage(this, FieldConfigNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);
        // Set before accept so ExecuteFieldConfig can read it once exec returns Accepted.
        CurFieldConfig = config;
        accept();
    });
}

void FieldMappingDialog::restoreDefaults()
{
    RunHandler([this] {
        for (size_t i = 0; i < m_targetCombos.size(); ++i) {
            QComboBox *combo = m_targetCombos[i];
            // A target with an empty default matches the empty value at position 0 and so selects
            // the none entry; a default missing from the list gives -1.
            const int index = IndexOfIgnoreCase(ComboList(combo).Values, DefaultFieldColumn(SoftType(), int(i)));
            combo->setCurrentIndex(index);
            if (index < 0)
                combo->setEditText(QString());
        }
    });
}

// Returns false and leaves config untouched when the dialog is not accepted.
bool ExecuteFieldConfig(QWidget *owner, const QString &softType, const QString &softVersion, FieldConfig &config)
{
    // Freed however the run ends, an escaping error included.
    const auto dialog = std::make_unique<FieldMappingDialog>(owner);
    dialog->SetSoftType(softType, softVersion);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    config = dialog->CurFieldConfig;
    return true;
}
