/*
 * Sets up automatic publishing: the price and stock sources, the platform and circle price rules,
 * the stock rule and a period out of fixed choices. Each period is a radio in a bordered panel of
 * its own; clicking either one marks it through MarkPeriod, which stores the index in Settings and
 * redraws the red border of the chosen panel. The save button writes Settings to the
 * configuration. OK checks the form, asks whether to run, fills Settings for the publisher and
 * accepts.
 */
#include "publishing/uPublishConfig.h"

#include "ui_FrmPublishConfig.h"

#include "core/PartUpload.h"
#include "gui/uPublicFunction.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormLook.h"
#include "publishing/AutoPublisher.h"
#include "publishing/ComboValues.h"
#include "publishing/RateEdits.h"

#include <QMouseEvent>

namespace
{
// Index order of the period choices; panel "rzPanel<name>", radio "rzRdBtn<name>".
constexpr const char *PeriodNames[PublishPeriodCount] = {"TenMinute", "ThirtyMinute", "OneHour",  "TwoHour",
                                                         "ThreeHour", "FourHour",     "FiveHour", "SixHour",
                                                         "SevenHour", "EightHour",    "NineHour", "TenHour"};

const QColor ButtonFaceColor(0xf0, 0xf0, 0xf0);

// A period that could not be stored still serves this run; the dealer must know it will not be there next time.
const QString PeriodNotSavedText = QStringLiteral("发布周期未能保存到配置文件，下次将不会保留！");
} // namespace

int PublishPeriodMilliseconds(int periodIndex)
{
    // periodIndex is 1-based and matches PeriodNames. Index 2 gives 30 × 60000 = 1,800,000 ms and
    // index 12 gives 36,000,000, well inside int. An index out of range gives 0, which OK treats
    // as keeping the stored period.
    static constexpr int minutes[PublishPeriodCount] = {10, 30, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600};
    if (periodIndex < 1 || periodIndex > PublishPeriodCount)
        return 0;
    return minutes[periodIndex - 1] * 60000;
}

TFrmPublishConfig::TFrmPublishConfig(QWidget *owner, TAutoPublisher *publisher)
    : TFrmBaseForm(owner), ui(std::make_unique<Ui::FrmPublishConfig>()), FPublisher(publisher)
{
    ui->setupUi(this);
    SetFormFont(this, BaseFormFont());
    setFixedSize(738, 407);
    FillPriceColumns(ui->rzCmbPlatPrice);
    FillPriceColumns(ui->rzCmbCirclePrice);
    InstallRateKeyFilter(this, {ui->rzNumEdtPlatPriceRate, ui->rzNumEdtCirclePriceRate},
                         [this](QObject *sender, QChar key) { return rzNumEdtPlatPriceRateKeyPress(sender, key); });
    // Each panel is watched for clicks by eventFilter, so a click anywhere in the panel picks its
    // period.
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        PeriodPanel(index)->setFrameShape(QFrame::Box);
        PeriodPanel(index)->installEventFilter(this);
        QRadioButton *radio = PeriodRadio(index);
        // The radios sit in panels of their own; the period choice makes them one group.
        radio->setAutoExclusive(false);
        // Without auto-exclusion, a click on a checked radio unchecks it; MarkPeriod then checks
        // it again.
        connect(radio, &QRadioButton::clicked, this,
                [this, radio] { RunHandler([this, radio] { rzRdBtnTenMinuteClick(radio); }); });
    }
    const auto bind = [this](QAbstractButton *button, void (TFrmPublishConfig::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(ui->rzRdBtnPlatPrice, &TFrmPublishConfig::rzRdBtnPlatPriceClick);
    bind(ui->rzRdBtnPlatPriceHide, &TFrmPublishConfig::rzRdBtnPlatPriceHideClick);
    bind(ui->rzRdBtnCirclePrice, &TFrmPublishConfig::rzRdBtnCirclePriceClick);
    bind(ui->rzRdBtnCirclePriceHide, &TFrmPublishConfig::rzRdBtnCirclePriceHideClick);
    bind(ui->rzBmpBtnSaveConfig, &TFrmPublishConfig::rzBmpBtnSaveConfigClick);
    bind(ui->rzBmpBtnOk, &TFrmPublishConfig::rzBmpBtnOkClick);
    connect(ui->rzBmpBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Thirty minutes is marked at start, so Settings.periodIndex holds a valid index even if no
    // period is clicked.
    MarkPeriod(ui->rzRdBtnThirtyMinute->objectName());
}

TFrmPublishConfig::~TFrmPublishConfig() = default;

QFrame *TFrmPublishConfig::PeriodPanel(int periodIndex) const
{
    // The index must lie in 1..PublishPeriodCount. The name is rzPanel plus the period's name, and
    // a missing child gives null.
    return findChild<QFrame *>(QLatin1String("rzPanel") + QLatin1String(PeriodNames[periodIndex - 1]));
}

QRadioButton *TFrmPublishConfig::PeriodRadio(int periodIndex) const
{
    return findChild<QRadioButton *>(QLatin1String("rzRdBtn") + QLatin1String(PeriodNames[periodIndex - 1]));
}

QColor TFrmPublishConfig::PeriodPanelColor(int periodIndex) const
{
    // Reads the border colour that ShowPeriodIndex stores: red for the chosen period, button face
    // otherwise.
    return PeriodPanel(periodIndex)->property("BorderColor").value<QColor>();
}

void TFrmPublishConfig::ShowPeriodIndex()
{
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        // The check follows each radio's tag property, not its index. The tags must therefore
        // equal the index order of PeriodNames, or the radio MarkPeriod chose is unchecked again
        // here.
        PeriodRadio(index)->setChecked(PeriodRadio(index)->property("tag").toInt() == Settings.periodIndex);
        QFrame *panel = PeriodPanel(index);
        const QColor color = PeriodRadio(index)->isChecked() ? QColor(Qt::red) : ButtonFaceColor;
        panel->setProperty("BorderColor", color);
        // The rule names the panel's object name, so the border does not reach the radio inside
        // it.
        panel->setStyleSheet(
            QStringLiteral("QFrame#%1 { border: 1px solid %2; }").arg(panel->objectName(), color.name()));
    }
}

// Selects exactly the chosen radio, then frames the panels and takes the chosen index.
void TFrmPublishConfig::MarkPeriod(const QString &chosenRadioName)
{
    // A name matching no radio leaves them all unchecked and returns with Settings.periodIndex and
    // the borders as they were.
    int chosen = 0;
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        const bool on = PeriodRadio(index)->objectName() == chosenRadioName;
        PeriodRadio(index)->setChecked(on);
        if (on)
            chosen = index;
    }
    if (chosen == 0)
        return;
    Settings.periodIndex = chosen;
    ShowPeriodIndex();
}

void TFrmPublishConfig::rzPanelTenMinuteClick(QObject *sender)
{
    // Finds the period of the clicked panel and marks its radio.
    for (int index = 1; index <= PublishPeriodCount; ++index)
        if (PeriodPanel(index) == sender)
            MarkPeriod(PeriodRadio(index)->objectName());
}

void TFrmPublishConfig::rzRdBtnTenMinuteClick(QObject *sender)
{
    MarkPeriod(sender->objectName());
}

void TFrmPublishConfig::rzRdBtnPlatPriceClick()
{
    RateRadioClick(ui->rzRdBtnPlatPrice, true, ui->rzNumEdtPlatPriceRate);
}

void TFrmPublishConfig::rzRdBtnPlatPriceHideClick()
{
    RateRadioClick(ui->rzRdBtnPlatPriceHide, false, ui->rzNumEdtPlatPriceRate);
}

void TFrmPublishConfig::rzRdBtnCirclePriceClick()
{
    RateRadioClick(ui->rzRdBtnCirclePrice, true, ui->rzNumEdtCirclePriceRate);
}

void TFrmPublishConfig::rzRdBtnCirclePriceHideClick()
{
    RateRadioClick(ui->rzRdBtnCirclePriceHide, false, ui->rzNumEdtCirclePriceRate);
}

bool TFrmPublishConfig::rzNumEdtPlatPriceRateKeyPress(QObject *sender, QChar key)
{
    const auto *edit = qobject_cast<QLineEdit *>(sender);
    return edit && RateKeyAccepted(edit->text(), key);
}

bool TFrmPublishConfig::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on an object whose name starts with rzPanel counts. The event
    // still goes on to the base filter, so it is not consumed.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        watched->objectName().startsWith(QLatin1String("rzPanel"))) {
        RunHandler([&] { rzPanelTenMinuteClick(watched); });
    }
    return TFrmBaseForm::eventFilter(watched, event);
}

void TFrmPublishConfig::rzBmpBtnSaveConfigClick()
{
    // Writes Settings as they stand, the marked period among them; a failure only warns.
    if (!writePublishingSettings(Settings)) {
        ShowMessage(this, PeriodNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);
        return;
    }
    ShowMessage(this, QStringLiteral("保存成功！"), QStringLiteral("提示"), MessageIcon::Information);
}

void TFrmPublishConfig::rzBmpBtnOkClick()
{
    // Each refusal warns and focuses the field at fault, if there is one. Abort then ends the
    // handler, so the checks below and accept() are skipped.
    const auto refuse = [this](const QString &text, const QString &caption, QWidget *focus) {
        ShowMessage(this, text, caption, MessageIcon::Warning);
        if (focus)
            focus->setFocus();
        Abort();
    };
    if (FPublisher && FPublisher->Running())
        refuse(QStringLiteral("自动发布已经开启，您不能重复开启！"), QStringLiteral("提示"), nullptr);
    if (ui->rzCmbStockFromConfig->currentText().trimmed().isEmpty())
        refuse(QStringLiteral("请选择库存来源！"), QStringLiteral("提示"), ui->rzCmbStockFromConfig);
    // The price source is required only while its combo is shown; hasPriceSource below records the
    // same condition.
    if (!ui->rzCmbPriceFromConfig->isHidden() && ui->rzCmbPriceFromConfig->currentText().trimmed().isEmpty())
        refuse(QStringLiteral("请选择价格来源！"), QStringLiteral("提示"), ui->rzCmbPriceFromConfig);
    if (ui->rzRdBtnPlatPrice->isChecked() && StrToFloatUser(ui->rzNumEdtPlatPriceRate->text()) <= 0)
        refuse(QStringLiteral("平台价格倍率必须大于0！"), QStringLiteral("警告"), ui->rzNumEdtPlatPriceRate);
    if (ui->rzRdBtnCirclePrice->isChecked() && StrToFloatUser(ui->rzNumEdtCirclePriceRate->text()) <= 0)
        refuse(QStringLiteral("圈内价格倍率必须大于0！"), QStringLiteral("警告"), ui->rzNumEdtCirclePriceRate);

    if (!AskYesNo(this, QStringLiteral("您确定要立即运行自动发布吗?"), QStringLiteral("提示"), MessageIcon::Question))
        return;
    // A failed write does not stop the run; the dealer is only warned that the period will not be
    // kept.
    if (!writePublishingSettings(Settings))
        ShowMessage(this, PeriodNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);

    const auto selectedValue = [](const QComboBox *combo) {
        // No selection gives an empty code instead of a combo value.
        return combo->currentIndex() >= 0 ? ComboValue(combo) : QString();
    };
    Settings.companyCode = selectedValue(ui->rzCmbPriceFromConfig);
    Settings.warehouseCode = selectedValue(ui->rzCmbStockFromConfig);
    Settings.hasPriceSource = !ui->rzCmbPriceFromConfig->isHidden();
    // An out-of-range index leaves periodMs as it was.
    if (const int period = PublishPeriodMilliseconds(Settings.periodIndex); period > 0)
        Settings.periodMs = period;

    const auto readPrice = [](QRadioButton *radio, QLineEdit *rate, QComboBox *column, int &type, double &factor,
                              QString &field) {
        // A shown price gets type 0 with the trimmed rate and the chosen column. A hidden price
        // gets type 1, factor 0 and the level cleared.
        if (radio->isChecked()) {
            type = 0;
            factor = StrToFloatUser(rate->text().trimmed());
            field = ComboValue(column);
        } else {
            type = 1;
            factor = 0;
            field.clear();
        }
    };
    readPrice(ui->rzRdBtnPlatPrice, ui->rzNumEdtPlatPriceRate, ui->rzCmbPlatPrice, Settings.platformPriceType,
              Settings.platformPriceRate, Settings.platformPriceLevel);
    readPrice(ui->rzRdBtnCirclePrice, ui->rzNumEdtCirclePriceRate, ui->rzCmbCirclePrice, Settings.circlePriceType,
              Settings.circlePriceRate, Settings.circlePriceLevel);
    // 0 when stock is shown as an amount, 1 otherwise.
    Settings.stockAmountType = ui->rzRdBtnStockAmount->isChecked() ? 0 : 1;
    accept();
}
