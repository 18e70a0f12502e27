/*
 * Sets up automatic publishing in a modal dialog and, on confirmation, fills the public settings
 * for the opener to read. Twelve framed panels, each holding one radio, make up the period choice.
 * Their radios are taken out of auto-exclusion. Both a radio click and a left click on its panel
 * go through markPeriod, which checks one radio, stores its index and redraws every frame, red for
 * the chosen one. The price rows reuse the RateEdits helpers, and confirm checks sources and
 * prices in a fixed order before it asks, saves and accepts.
 */
#include "publishing/PublishingSettingsDialog.h"

#include "ui_PublishingSettingsDialog.h"

#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/ComboValues.h"

#include <QMouseEvent>

namespace
{
// Index order of the period choices; panel "<name>Panel", radio "<name>Radio".
constexpr const char *PeriodNames[PublishPeriodCount] = {"tenMinute", "thirtyMinute", "oneHour",  "twoHour",
                                                         "threeHour", "fourHour",     "fiveHour", "sixHour",
                                                         "sevenHour", "eightHour",    "nineHour", "tenHour"};

// The frame colour of each panel that is not chosen; the chosen one is framed red.
const QColor ButtonFaceColor(0xf0, 0xf0, 0xf0);

// A period that could not be stored still serves this run; the dealer must know it will not be there next time.
const QString PeriodNotSavedText = QStringLiteral("发布周期未能保存到配置文件，下次将不会保留！");
} // namespace

// Example: index 2 reads minutes[1] = 30, giving 30 * 60000 = 1,800,000 ms; index 12 gives 600
// minutes, 36,000,000 ms. Index 0 or 13 returns 0, which confirm takes as leaving periodMs
// unchanged.
int publishPeriodMilliseconds(int periodIndex)
{
    static constexpr int minutes[PublishPeriodCount] = {10, 30, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600};
    if (periodIndex < 1 || periodIndex > PublishPeriodCount)
        return 0;
    return minutes[periodIndex - 1] * 60000;
}

PublishingSettingsDialog::PublishingSettingsDialog(QWidget *owner, AutoPublishRunner *publisher)
    : BaseDialog(owner), m_ui(std::make_unique<Ui::PublishingSettingsDialog>()), m_publisher(publisher)
{
    m_ui->setupUi(this);
    setFormFont(this, baseFormFont());
    setFixedSize(738, 407);
    fillPriceColumns(m_ui->platformPriceCombo);
    fillPriceColumns(m_ui->circlePriceCombo);
    installRateKeyFilter(this, {m_ui->platformPriceRateEdit, m_ui->circlePriceRateEdit});
    // The index runs from 1 because periodPanel and periodRadio subtract one to reach PeriodNames.
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        periodPanel(index)->setFrameShape(QFrame::Box);
        // The dialog watches each panel so that a left click anywhere on it picks that period (see
        // eventFilter).
        periodPanel(index)->installEventFilter(this);
        QRadioButton *radio = periodRadio(index);
        // The radios sit in panels of their own; the period choice makes them one group.
        radio->setAutoExclusive(false);
        // The radio's object name is read at click time; markPeriod then unchecks the others by
        // hand, since auto-exclusion is off.
        connect(radio, &QRadioButton::clicked, this, [this, radio] { markPeriod(radio->objectName()); });
    }
    // Uses clicked, not toggled, so the multipliers follow only the dealer's clicks.
    followRateRadios(this,
                     {{m_ui->platformPriceRadio, m_ui->platformPriceHideRadio, m_ui->platformPriceRateEdit},
                      {m_ui->circlePriceRadio, m_ui->circlePriceHideRadio, m_ui->circlePriceRateEdit}},
                     &QAbstractButton::clicked);
    connect(m_ui->saveConfigButton, &QAbstractButton::clicked, this, &PublishingSettingsDialog::saveSettings);
    connect(m_ui->okButton, &QAbstractButton::clicked, this, &PublishingSettingsDialog::confirm);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Thirty minutes is the starting choice; an opener that later sets settings.periodIndex and
    // calls showPeriodIndex replaces it.
    markPeriod(m_ui->thirtyMinuteRadio->objectName());
}

PublishingSettingsDialog::~PublishingSettingsDialog() = default;

QFrame *PublishingSettingsDialog::periodPanel(int periodIndex) const
{
    return findChild<QFrame *>(QLatin1String(PeriodNames[periodIndex - 1]) + QLatin1String("Panel"));
}

QRadioButton *PublishingSettingsDialog::periodRadio(int periodIndex) const
{
    return findChild<QRadioButton *>(QLatin1String(PeriodNames[periodIndex - 1]) + QLatin1String("Radio"));
}

QColor PublishingSettingsDialog::periodPanelColor(int periodIndex) const
{
    // Reads back the colour that showPeriodIndex stored in the panel's BorderColor property.
    return periodPanel(periodIndex)->property("BorderColor").value<QColor>();
}

void PublishingSettingsDialog::showPeriodIndex()
{
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        // A radio is checked when its tag property equals the stored index, so an index that
        // matches no tag leaves every frame plain.
        periodRadio(index)->setChecked(periodRadio(index)->property("tag").toInt() == settings.periodIndex);
        QFrame *panel = periodPanel(index);
        const QColor color = periodRadio(index)->isChecked() ? QColor(Qt::red) : ButtonFaceColor;
        panel->setProperty("BorderColor", color);
        // The ID selector styles only this panel, so the border is not passed on to the radio
        // inside it.
        panel->setStyleSheet(
            QStringLiteral("QFrame#%1 { border: 1px solid %2; }").arg(panel->objectName(), color.name()));
    }
}

// Selects exactly the chosen radio, then frames the panels and takes the chosen index.
void PublishingSettingsDialog::markPeriod(const QString &chosenRadioName)
{
    int chosen = 0;
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        const bool on = periodRadio(index)->objectName() == chosenRadioName;
        periodRadio(index)->setChecked(on);
        if (on)
            chosen = index;
    }
    // A name that matches no radio leaves the stored index and the frames as they were, although
    // every radio has just been unchecked.
    if (chosen == 0)
        return;
    settings.periodIndex = chosen;
    showPeriodIndex();
}

bool PublishingSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on an object whose name ends in Panel counts; the loop then finds
    // which period panel it was.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        watched->objectName().endsWith(QLatin1String("Panel"))) {
        for (int index = 1; index <= PublishPeriodCount; ++index)
            if (periodPanel(index) == watched)
                markPeriod(periodRadio(index)->objectName());
    }
    return BaseDialog::eventFilter(watched, event);
}

void PublishingSettingsDialog::saveSettings()
{
    // A failed save warns and returns; the dialog stays open and settings keeps its period.
    if (!settings.save()) {
        showMessage(this, PeriodNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);
        return;
    }
    showMessage(this, QStringLiteral("保存成功！"), QStringLiteral("提示"), MessageIcon::Information);
}

PriceRowWidgets PublishingSettingsDialog::priceRows() const
{
    return {m_ui->platformPriceRadio,  m_ui->platformPriceRateEdit, m_ui->platformPriceCombo, m_ui->circlePriceRadio,
            m_ui->circlePriceRateEdit, m_ui->circlePriceCombo,      m_ui->stockAmountRadio};
}

void PublishingSettingsDialog::refuse(const QString &text, QWidget *focus)
{
    showMessage(this, text, QStringLiteral("提示"), MessageIcon::Warning);
    if (focus)
        focus->setFocus();
}

void PublishingSettingsDialog::confirm()
{
    // A null publisher, whether never given or already destroyed, skips this check.
    if (m_publisher && m_publisher->running())
        return refuse(QStringLiteral("自动发布已经开启，您不能重复开启！"), nullptr);
    if (m_ui->stockFromConfigCombo->currentText().trimmed().isEmpty())
        return refuse(QStringLiteral("请选择库存来源！"), m_ui->stockFromConfigCombo);
    // A price list that offerSources hid, because the form has no price items, is not checked.
    if (!m_ui->priceFromConfigCombo->isHidden() && m_ui->priceFromConfigCombo->currentText().trimmed().isEmpty())
        return refuse(QStringLiteral("请选择价格来源！"), m_ui->priceFromConfigCombo);
    RateRefused refusedRate = RateRefused::None;
    const Result<PriceChoice> choice = priceChoiceOf(priceRows());
    if (!carryOn(choice, this))
        return;
    const Result<PriceOptions> prices = checkPriceChoice(*choice, &refusedRate);
    // checkPriceChoice fills refusedRate, which names the multiplier that gets the focus.
    if (!carryOn(prices, this))
        return focusRefusedRate(priceRows(), refusedRate);

    if (!askYesNo(this, QStringLiteral("您确定要立即运行自动发布吗?"), QStringLiteral("提示"), MessageIcon::Question))
        return;
    // A failed save only warns; publishing still starts with the period held in memory.
    if (!settings.save())
        showMessage(this, PeriodNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);

    settings.companyCode = comboSelectedValue(m_ui->priceFromConfigCombo);
    settings.warehouseCode = comboSelectedValue(m_ui->stockFromConfigCombo);
    settings.hasPriceSource = !m_ui->priceFromConfigCombo->isHidden();
    // An index outside 1 to 12 gives 0 and leaves periodMs as the opener set it.
    if (const int period = publishPeriodMilliseconds(settings.periodIndex); period > 0)
        settings.periodMs = period;
    settings.prices = *prices;
    accept();
}

void PublishingSettingsDialog::offerSources(const AutoPublishFields &fields)
{
    // Clears the list and adds each item with the value at the same position; values.value gives
    // an empty string where values is shorter. Then it selects index.
    const auto fill = [](QComboBox *combo, const QStringList &items, const QStringList &values, int index) {
        comboClearItems(combo);
        for (int i = 0; i < items.size(); ++i)
            comboAddItem(combo, items.at(i), values.value(i));
        comboSelectIndex(combo, index);
    };
    fill(m_ui->stockFromConfigCombo, fields.stockAmountFromItems, fields.stockAmountFromValues,
         fields.stockAmountFromItemIndex);
    // Without price items the label and list are hidden; confirm reads that to skip the price
    // check and to set hasPriceSource false.
    if (fields.flagExistsPriceItems) {
        fill(m_ui->priceFromConfigCombo, fields.priceFromItems, fields.priceFromValues, fields.priceFromItemIndex);
    } else {
        m_ui->priceFromLabel->hide();
        m_ui->priceFromConfigCombo->hide();
    }
}
