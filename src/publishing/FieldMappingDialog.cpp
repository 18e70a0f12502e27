#include "publishing/FieldMappingDialog.h"

#include "core/ErpProfiles.h"
#include "core/ProgramSettings.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/RunHandler.h"
#include "ui_FieldMappingDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

#include <utility>

using namespace Qt::StringLiterals;

const QString FieldConfigNotSavedText = u"字段配置未能保存到配置文件，新的配置只在本次使用！"_s;

namespace
{
const QString NoneItem = QStringLiteral("无");

QStringList wexelColumns()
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

QStringList bossedColumns()
{
    return {u"peij_no"_s, u"peij_mc"_s, u"peij_th"_s, u"peij_th_ty"_s, u"peij_cx"_s, u"peij_cx_ty"_s, u"peij_cd"_s,
            u"peij_pp"_s, u"peij_jk"_s, u"peij_dw"_s, u"peij_kc"_s,    u"jiag_x1"_s, u"jiag_x2"_s,    u"jiag_x3"_s};
}

QStringList siHuiColumns()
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
const std::array<const char16_t *, 19> BossedDefaults{u"Peij_No", u"Peij_Mc", u"",           u"Peij_Th", u"Peij_TH_Ty",
                                                      u"Peij_PP", u"Peij_Cx", u"Peij_Cx_Ty", u"Peij_Cd", u"",
                                                      u"",        u"Peij_Jk", u"Peij_Dw",    u"Peij_Kc", u"Jiag_x1",
                                                      u"Jiag_x2", u"Jiag_x3", u"",           u""};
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

const std::array<const char16_t *, 19> *defaultColumnsOf(const QString &softType)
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
bool acceptsStoredNoneText(int target)
{
    static const QStringList keys{u"OENo"_s, u"PartSpec"_s, u"Standard"_s, u"SalePrice4"_s, u"SalePrice5"_s};
    return keys.contains(FieldTargets[target].name.toString());
}
} // namespace

FieldColumnList fieldConfigColumnList(const QString &softType)
{
    QStringList columns;
    if (softType == u"0")
        columns = wexelColumns();
    else if (softType == u"1")
        columns = bossedColumns();
    else if (softType == u"2")
        columns = siHuiColumns();
    else
        return {};
    return {QStringList{NoneItem} + columns, QStringList{QString()} + columns};
}

QString fieldConfigKeyColumn(const QString &softType)
{
    const auto *defaults = defaultColumnsOf(softType);
    return defaults ? QString::fromUtf16((*defaults)[0]) : QString();
}

QString defaultFieldColumn(const QString &softType, int target)
{
    const auto *defaults = defaultColumnsOf(softType);
    return defaults && target >= 0 && target < int(defaults->size()) ? QString::fromUtf16((*defaults)[target])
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
    return index >= 0 && index < list.values.size() ? list.values.at(index) : text;
}

int storedFieldIndex(const FieldColumnList &list, int target, const QString &stored)
{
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

    const std::pair<QComboBox *, const char16_t *> lists[] = {
        {m_ui->wexelCommonCombo, u"0"}, {m_ui->bossedCommonCombo, u"1"}, {m_ui->siHuiCommonCombo, u"2"}};
    for (const auto &[combo, softType] : lists) {
        const FieldColumnList list = fieldConfigColumnList(QString::fromUtf16(softType));
        for (int i = 0; i < list.items.size(); ++i)
            combo->addItem(list.items.at(i), list.values.at(i));
    }
    for (size_t i = 0; i < FieldTargets.size(); ++i)
        m_targetCombos[i] = findChild<QComboBox *>(FieldTargets[i].comboName.toString());

    // The key column cannot be changed: no typing, no drop-down, tool-tip background.
    QComboBox *partNo = m_ui->partNoCombo;
    partNo->lineEdit()->setReadOnly(true);
    QPalette tip = partNo->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    partNo->setPalette(tip);
    partNo->lineEdit()->setPalette(tip);
    partNo->installEventFilter(this);

    connect(m_ui->okButton, &QPushButton::clicked, this, &FieldMappingDialog::confirm);
    connect(m_ui->setDefaultButton, &QPushButton::clicked, this, &FieldMappingDialog::restoreDefaults);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

FieldMappingDialog::~FieldMappingDialog() = default;

void FieldMappingDialog::setSoftType(const QString &softType, const QString &softVersion)
{
    m_ui->erpProductEdit->setText(softType);
    m_ui->programVersionEdit->setText(softVersion);
}

QString FieldMappingDialog::sourceSoftType() const
{
    return m_ui->erpProductEdit->text();
}

QComboBox *FieldMappingDialog::sourceColumnList() const
{
    const QString softType = sourceSoftType();
    if (softType == u"0")
        return m_ui->wexelCommonCombo;
    if (softType == u"1")
        return m_ui->bossedCommonCombo;
    if (softType == u"2")
        return m_ui->siHuiCommonCombo;
    return nullptr;
}

FieldColumnList FieldMappingDialog::comboList(const QComboBox *combo)
{
    FieldColumnList list;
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
    runHandler([this] { loadStoredMapping(); });
}

bool FieldMappingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->partNoCombo) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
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
    const FieldColumnList list = comboList(sourceColumnList());
    const FieldConfig stored =
        readFieldConfig(sourceSoftType(), m_ui->programVersionEdit->text(), fieldConfigKeyColumn(sourceSoftType()));
    for (size_t i = 0; i < m_targetCombos.size(); ++i) {
        QComboBox *combo = m_targetCombos[i];
        combo->clear();
        for (int j = 0; j < list.items.size(); ++j)
            combo->addItem(list.items.at(j), list.values.at(j));
        const int index = storedFieldIndex(list, int(i), fieldValue(stored, int(i)));
        combo->setCurrentIndex(index);
        if (index < 0)
            combo->setEditText(QString());
    }
}

void FieldMappingDialog::confirm()
{
    runHandler([this] {
        const QString section = erpSettingsSection(sourceSoftType());
        if (section.isEmpty()) {
            showMessage(
                this, QStringLiteral("无法获取您选择的软件类型和版本信息，请重新选择软件类型以及版本信息，然后重试！"),
                QStringLiteral("警告"), MessageIcon::Warning);
            abortSilently();
        }
        FieldConfig config;
        config.softType = sourceSoftType();
        config.softVersion = m_ui->programVersionEdit->text();
        bool saved = true;
        for (size_t i = 0; i < m_targetCombos.size(); ++i) {
            const QString value = fieldComboValue(comboList(m_targetCombos[i]), m_targetCombos[i]->currentText());
            saved = writeConfigString(section, FieldTargets[i].settingsKey.toString(), value) && saved;
            fieldValue(config, int(i)) = value;
        }
        // The search still gets the new mapping, but the dealer must know it will not be there next time.
        if (!saved)
            showMessage(this, FieldConfigNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);
        curFieldConfig = config;
        accept();
    });
}

void FieldMappingDialog::restoreDefaults()
{
    runHandler([this] {
        for (size_t i = 0; i < m_targetCombos.size(); ++i) {
            QComboBox *combo = m_targetCombos[i];
            const int index = indexOfIgnoreCase(comboList(combo).values, defaultFieldColumn(sourceSoftType(), int(i)));
            combo->setCurrentIndex(index);
            if (index < 0)
                combo->setEditText(QString());
        }
    });
}

bool runFieldMappingDialog(QWidget *owner, const QString &softType, const QString &softVersion, FieldConfig &config)
{
    // Freed however the run ends, an escaping error included.
    const auto dialog = std::make_unique<FieldMappingDialog>(owner);
    dialog->setSoftType(softType, softVersion);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    config = dialog->curFieldConfig;
    return true;
}
