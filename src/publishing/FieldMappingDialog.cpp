/*
 * Keeps the rules of a field mapping alongside the dialog that edits one. The free functions build
 * a source kind's column list from its ERP profile, with the none item first. They find entries
 * without regard to case and translate between the texts a combo shows and the values that are
 * stored; the dialog relies on them for every combo. On each show that the dialog causes itself,
 * it centres on its screen and fills one combo per target from the mapping stored for its source.
 * confirm writes the combos back and keeps the result in curFieldConfig; restoreDefaults selects
 * the profile's defaults. setSoftType has to run before the dialog is shown for its source to be
 * used.
 */
#include "publishing/FieldMappingDialog.h"

#include "core/ErpProfiles.h"
#include "core/ProgramSettings.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "ui_FieldMappingDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

using namespace Qt::StringLiterals;

const QString FieldConfigNotSavedText = u"字段配置未能保存到配置文件，新的配置只在本次使用！"_s;

namespace
{
const QString NoneItem = QStringLiteral("无");

// Targets that some source has no column for: for these a stored "无" also stands for "not mapped".
bool acceptsStoredNoneText(int target)
{
    static const QStringList keys{u"OENo"_s, u"PartSpec"_s, u"Standard"_s, u"SalePrice4"_s, u"SalePrice5"_s};
    return keys.contains(FieldTargets[target].name.toString());
}
} // namespace

FieldColumnList fieldConfigColumnList(ErpKind kind)
{
    const ErpProfileData *profile = erpDatabaseProfile(kind);
    if (!profile)
        return {};
    // Both lists have the same length and differ only at index 0. For mapping columns {A, B},
    // items are {无, A, B} and values are {"", A, B}, so picking the none item stores the empty
    // value.
    return {QStringList{NoneItem} + profile->mappingColumns, QStringList{QString()} + profile->mappingColumns};
}

QString fieldConfigKeyColumn(ErpKind kind)
{
    // The key column is whatever the profile gives as the default for target 0.
    return defaultFieldColumn(kind, 0);
}

QString defaultFieldColumn(ErpKind kind, int target)
{
    const ErpProfileData *profile = erpDatabaseProfile(kind);
    // A missing profile or an out-of-range target yields an empty string. restoreDefaults then
    // finds that empty string at the none item's value.
    return profile && target >= 0 && target < int(profile->defaultMappingColumns.size())
               ? profile->defaultMappingColumns.at(size_t(target))
               : QString();
}

int indexOfIgnoreCase(const QStringList &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString fieldComboValue(const FieldColumnList &list, const QString &text)
{
    const int index = indexOfIgnoreCase(list.items, text);
    // The text is looked up among the shown items and the value at the same index is returned.
    // Typed "无" gives index 0 and stores "". Typed "xyz", which is not an item, is stored as
    // "xyz". The size check covers lists of unequal length.
    return index >= 0 && index < list.values.size() ? list.values.at(index) : text;
}

int storedFieldIndex(const FieldColumnList &list, int target, const QString &stored)
{
    // For the other targets a stored "无" is looked up among the values like any other text. A
    // stored empty string matches value 0, the none item, whenever the list is not empty.
    if (stored == NoneItem && acceptsStoredNoneText(target) && !list.values.isEmpty())
        return 0;
    return indexOfIgnoreCase(list.values, stored);
}

FieldMappingDialog::FieldMappingDialog(QWidget *owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::FieldMappingDialog>())
{
    m_ui->setupUi(this);
    setFormFont(this, songTiFont(14));
    setFixedSize(813, 317);
    setFormColor(this, Qt::white);

    // m_targetCombos follows the order of FieldTargets, so combo i is target i in every loop
    // below.
    for (size_t i = 0; i < FieldTargets.size(); ++i)
        m_targetCombos[i] = findChild<QComboBox *>(FieldTargets[i].comboName.toString());

    // The key column cannot be changed: no typing, no drop-down, tool-tip background.
    QComboBox *partNo = m_ui->partNoCombo;
    partNo->lineEdit()->setReadOnly(true);
    QPalette tip = partNo->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    partNo->setPalette(tip);
    partNo->lineEdit()->setPalette(tip);
    // eventFilter swallows the mouse, wheel and key input that would change this combo.
    partNo->installEventFilter(this);

    connect(m_ui->okButton, &QPushButton::clicked, this, &FieldMappingDialog::confirm);
    connect(m_ui->setDefaultButton, &QPushButton::clicked, this, &FieldMappingDialog::restoreDefaults);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

FieldMappingDialog::~FieldMappingDialog() = default;

void FieldMappingDialog::setSoftType(const QString &softType, const QString &softVersion)
{
    m_softType = softType;
    m_softVersion = softVersion;
}

std::optional<ErpKind> FieldMappingDialog::sourceKind() const
{
    return erpKindOfSoftType(m_softType);
}

FieldColumnList FieldMappingDialog::sourceColumnList() const
{
    // A source-kind text that names no kind is treated as the online ERP, which gets no columns.
    switch (sourceKind().value_or(ErpKind::OnlineErp)) {
    case ErpKind::Wexel: return fieldConfigColumnList(ErpKind::Wexel);
    case ErpKind::BossedWd:
    // Both Bossed series offer the BossedWd profile's columns.
    case ErpKind::BossedOther: return fieldConfigColumnList(ErpKind::BossedWd);
    case ErpKind::SiHui: return fieldConfigColumnList(ErpKind::SiHui);
    case ErpKind::OnlineErp: break;
    }
    return {};
}

FieldColumnList FieldMappingDialog::comboList(const QComboBox *combo)
{
    FieldColumnList list;
    // A null combo yields an empty list.
    for (int i = 0; combo && i < combo->count(); ++i) {
        list.items.append(combo->itemText(i));
        list.values.append(combo->itemData(i).toString());
    }
    return list;
}

void FieldMappingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar is shown again by the system: that must not undo the dealer's picks.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs on every non-spontaneous show, so reopening the dialog discards unconfirmed picks and
    // shows the settings file again.
    loadStoredMapping();
}

bool FieldMappingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->partNoCombo) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        // Returning true consumes the event, so the key combo never opens or scrolls.
        case QEvent::Wheel: return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Every key except Tab and Backtab is consumed, so focus can still pass through the
            // combo.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FieldMappingDialog::loadStoredMapping()
{
    // The dialog shows what the settings file holds for the source, not the opener's copy.
    const FieldColumnList list = sourceColumnList();
    // A source without columns shows every target empty, whatever is stored.
    const std::optional<ErpKind> kind = sourceKind();
    const FieldConfig stored =
        kind ? readFieldConfig(*kind, m_softVersion, fieldConfigKeyColumn(*kind)) : FieldConfig();
    for (size_t i = 0; i < m_targetCombos.size(); ++i) {
        QComboBox *combo = m_targetCombos[i];
        // Clearing first keeps repeated loads from stacking duplicate items.
        combo->clear();
        for (int j = 0; j < list.items.size(); ++j)
            combo->addItem(list.items.at(j), list.values.at(j));
        // An index of -1 leaves nothing selected, and the edit text is blanked so no stale text
        // remains visible.
        const int index = storedFieldIndex(list, int(i), fieldValue(stored, int(i)));
        combo->setCurrentIndex(index);
        if (index < 0)
            combo->setEditText(QString());
    }
}

Result<ErpKind> FieldMappingDialog::mappedSource() const
{
    const std::optional<ErpKind> kind = sourceKind();
    // With no kind, or a kind without a settings section, nothing is written and the dialog stays
    // open behind the warning.
    if (!kind || erpSettingsSection(*kind).isEmpty())
        return Outcome::message(
            QStringLiteral("无法获取您选择的软件类型和版本信息，请重新选择软件类型以及版本信息，然后重试！"),
            QStringLiteral("警告"), MessageIcon::Warning);
    return *kind;
}

void FieldMappingDialog::confirm()
{
    const Result<ErpKind> kind = mappedSource();
    if (!carryOn(kind, this))
        return;
    FieldConfig config;
    config.kind = *kind;
    config.softVersion = m_softVersion;
    for (size_t i = 0; i < m_targetCombos.size(); ++i)
        fieldValue(config, int(i)) = fieldComboValue(comboList(m_targetCombos[i]), m_targetCombos[i]->currentText());
    // The search still gets the new mapping, but the dealer must know it will not be there next time.
    if (!writeFieldConfig(config))
        showMessage(this, FieldConfigNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);
    // The mapping is kept even when it could not be written, so the opener still receives it.
    curFieldConfig = config;
    accept();
}

void FieldMappingDialog::restoreDefaults()
{
    const std::optional<ErpKind> kind = sourceKind();
    for (size_t i = 0; i < m_targetCombos.size(); ++i) {
        QComboBox *combo = m_targetCombos[i];
        // Without a kind the empty text is searched for. That finds the none item when the combo
        // has items, and gives -1 when the list is empty.
        const int index =
            indexOfIgnoreCase(comboList(combo).values, kind ? defaultFieldColumn(*kind, int(i)) : QString());
        combo->setCurrentIndex(index);
        if (index < 0)
            combo->setEditText(QString());
    }
}

bool runFieldMappingDialog(QWidget *owner, const QString &softType, const QString &softVersion, FieldConfig &config)
{
    // Freed however the run ends, an escaping error included.
    const auto dialog = std::make_unique<FieldMappingDialog>(owner);
    dialog->setSoftType(softType, softVersion);
    // exec blocks until confirm accepts or the dialog is rejected.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    config = dialog->curFieldConfig;
    return true;
}
