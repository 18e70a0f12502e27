#pragma once

#include "core/FieldMappingTypes.h"
#include "platform/base/Outcome.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class QComboBox;

namespace Ui
{
class FieldMappingDialog;
}

// ---- The mapping's rules, apart from the dialog ----

// The columns a source offers: the shown items and the stored values; item 0 is "无" with the empty value,
// every other item equals its value.
struct FieldColumnList {
    QStringList items;
    QStringList values;
};

// The items and values of a source's column list (its profile's mapping columns after "无"); empty for the
// online ERP.
FieldColumnList fieldConfigColumnList(ErpKind kind);
// The key column: "PartNo", "Peij_No" or "PartCode"; empty for the online ERP.
QString fieldConfigKeyColumn(ErpKind kind);
// The column "恢复默认" selects for target i (record order); empty where the source has none.
QString defaultFieldColumn(ErpKind kind, int target);
// Index of the first entry equal to text without regard to case, or -1.
int indexOfIgnoreCase(const QStringList &list, const QString &text);
// What "确认" stores for a combo showing text: the value of the item with that text (without regard to
// case), else the text as typed.
QString fieldComboValue(const FieldColumnList &list, const QString &text);
// The item that shows a stored value of target i: the value's index (without regard to case), -1 when the
// list has no such value. A stored "无" selects the none item for the targets the list may lack.
int storedFieldIndex(const FieldColumnList &list, int target, const QString &stored);

// Shown when "确认" could not write the mapping to Config.ini.
extern const QString FieldConfigNotSavedText;

// ---- The dialog ----

// Edits the mapping of one source; shows what Config.ini holds and writes it back on "确认".
class FieldMappingDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit FieldMappingDialog(QWidget *owner);
    ~FieldMappingDialog() override;

    // The source the dialog edits, as its opener names it: its source-kind text ("0", "1", "2") and version
    // text. Without it the dialog edits source kind "0" without a version.
    void setSoftType(const QString &softType, const QString &softVersion);

    FieldConfig curFieldConfig; // the mapping "确认" produced

  public slots:
    void loadStoredMapping();
    void confirm();
    void restoreDefaults();

  protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // The kind the source-kind text names; none for any other text.
    std::optional<ErpKind> sourceKind() const;
    // The source whose section "确认" writes to, or the warning that there is none.
    Result<ErpKind> mappedSource() const;
    // The columns the source offers (one list for both of the maker's product lines); none without a kind.
    FieldColumnList sourceColumnList() const;
    static FieldColumnList comboList(const QComboBox *combo);

    std::unique_ptr<Ui::FieldMappingDialog> m_ui;
    std::array<QComboBox *, FieldTargets.size()> m_targetCombos{};
    QString m_softType = QStringLiteral("0");
    QString m_softVersion;
};

// Runs the mapping dialog for the opener's source, owned by the opener. On "确认" the new mapping goes to
// config and true is returned; on cancel config stays as it was. The dialog is freed in every case.
bool runFieldMappingDialog(QWidget *owner, const QString &softType, const QString &softVersion, FieldConfig &config);
