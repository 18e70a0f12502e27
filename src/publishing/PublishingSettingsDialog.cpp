#include "publishing/PublishingSettingsDialog.h"

#include "ui_PublishingSettingsDialog.h"

#include "core/PartUpload.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/ComboValues.h"
#include "publishing/RateEdits.h"

#include <QMouseEvent>

namespace
{
// Index order of the period choices; panel "<name>Panel", radio "<name>Radio".
constexpr const char *PeriodNames[PublishPeriodCount] = {"tenMinute", "thirtyMinute", "oneHour",  "twoHour",
                                                         "threeHour", "fourHour",     "fiveHour", "sixHour",
                                                         "sevenHour", "eightHour",    "nineHour", "tenHour"};

const QColor ButtonFaceColor(0xf0, 0xf0, 0xf0);

// A period that could not be stored still serves this run; the dealer must know it will not be there next time.
const QString PeriodNotSavedText = QStringLiteral("发布周期未能保存到配置文件，下次将不会保留！");
} // namespace

int publishPeriodMilliseconds(int periodIndex)
{
    static constexpr int minutes[PublishPeriodCount] = {10, 30, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600};
    if (periodIndex < 1 || periodIndex > PublishPeriodCount)
        return 0;
    return minutes[periodIndex - 1] * 60000;
}

PublishingSettingsDialog::PublishingSettingsDialog(QWidget *owner, AutoPublishRunner *publisher)
    : BaseDialog(owner), ui(std::make_unique<Ui::PublishingSettingsDialog>()), m_publisher(publisher)
{
    ui->setupUi(this);
    setFormFont(this, baseFormFont());
    setFixedSize(738, 407);
    fillPriceColumns(ui->platformPriceCombo);
    fillPriceColumns(ui->circlePriceCombo);
    installRateKeyFilter(this, {ui->platformPriceRateEdit, ui->circlePriceRateEdit},
                         [this](QObject *sender, QChar key) { return platformRateKeyPressed(sender, key); });
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        periodPanel(index)->setFrameShape(QFrame::Box);
        periodPanel(index)->installEventFilter(this);
        QRadioButton *radio = periodRadio(index);
        // The radios sit in panels of their own; the period choice makes them one group.
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::clicked, this,
                [this, radio] { runHandler([this, radio] { choosePeriod(radio); }); });
    }
    followRateRadios(this,
                     {{ui->platformPriceRadio, ui->platformPriceHideRadio, ui->platformPriceRateEdit},
                      {ui->circlePriceRadio, ui->circlePriceHideRadio, ui->circlePriceRateEdit}},
                     &QAbstractButton::clicked);
    connectHandler(ui->saveConfigButton, &QAbstractButton::clicked, this, &PublishingSettingsDialog::saveSettings);
    connectHandler(ui->okButton, &QAbstractButton::clicked, this, &PublishingSettingsDialog::confirm);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    markPeriod(ui->thirtyMinuteRadio->objectName());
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
    return periodPanel(periodIndex)->property("BorderColor").value<QColor>();
}

void PublishingSettingsDialog::showPeriodIndex()
{
    for (int index = 1; index <= PublishPeriodCount; ++index) {
        periodRadio(index)->setChecked(periodRadio(index)->property("tag").toInt() == settings.periodIndex);
        QFrame *panel = periodPanel(index);
        const QColor color = periodRadio(index)->isChecked() ? QColor(Qt::red) : ButtonFaceColor;
        panel->setProperty("BorderColor", color);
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
    if (chosen == 0)
        return;
    settings.periodIndex = chosen;
    showPeriodIndex();
}

void PublishingSettingsDialog::choosePeriodByPanel(QObject *sender)
{
    for (int index = 1; index <= PublishPeriodCount; ++index)
        if (periodPanel(index) == sender)
            markPeriod(periodRadio(index)->objectName());
}

void PublishingSettingsDialog::choosePeriod(QObject *sender)
{
    markPeriod(sender->objectName());
}

bool PublishingSettingsDialog::platformRateKeyPressed(QObject *sender, QChar key)
{
    const auto *edit = qobject_cast<QLineEdit *>(sender);
    return edit && rateKeyAccepted(edit->text(), key);
}

bool PublishingSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        watched->objectName().endsWith(QLatin1String("Panel"))) {
        runHandler([&] { choosePeriodByPanel(watched); });
    }
    return BaseDialog::eventFilter(watched, event);
}

void PublishingSettingsDialog::saveSettings()
{
    if (!writePublishingSettings(settings)) {
        showMessage(this, PeriodNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);
        return;
    }
    showMessage(this, QStringLiteral("保存成功！"), QStringLiteral("提示"), MessageIcon::Information);
}

void PublishingSettingsDialog::confirm()
{
    const auto refuse = [this](const QString &text, const QString &caption, QWidget *focus) {
        showMessage(this, text, caption, MessageIcon::Warning);
        if (focus)
            focus->setFocus();
        abortSilently();
    };
    if (m_publisher && m_publisher->running())
        refuse(QStringLiteral("自动发布已经开启，您不能重复开启！"), QStringLiteral("提示"), nullptr);
    if (ui->stockFromConfigCombo->currentText().trimmed().isEmpty())
        refuse(QStringLiteral("请选择库存来源！"), QStringLiteral("提示"), ui->stockFromConfigCombo);
    if (!ui->priceFromConfigCombo->isHidden() && ui->priceFromConfigCombo->currentText().trimmed().isEmpty())
        refuse(QStringLiteral("请选择价格来源！"), QStringLiteral("提示"), ui->priceFromConfigCombo);
    if (ui->platformPriceRadio->isChecked() && userNumberFromText(ui->platformPriceRateEdit->text()) <= 0)
        refuse(QStringLiteral("平台价格倍率必须大于0！"), QStringLiteral("警告"), ui->platformPriceRateEdit);
    if (ui->circlePriceRadio->isChecked() && userNumberFromText(ui->circlePriceRateEdit->text()) <= 0)
        refuse(QStringLiteral("圈内价格倍率必须大于0！"), QStringLiteral("警告"), ui->circlePriceRateEdit);

    if (!askYesNo(this, QStringLiteral("您确定要立即运行自动发布吗?"), QStringLiteral("提示"), MessageIcon::Question))
        return;
    if (!writePublishingSettings(settings))
        showMessage(this, PeriodNotSavedText, QStringLiteral("警告"), MessageIcon::Warning);

    const auto selectedValue = [](const QComboBox *combo) {
        return combo->currentIndex() >= 0 ? comboValue(combo) : QString();
    };
    settings.companyCode = selectedValue(ui->priceFromConfigCombo);
    settings.warehouseCode = selectedValue(ui->stockFromConfigCombo);
    settings.hasPriceSource = !ui->priceFromConfigCombo->isHidden();
    if (const int period = publishPeriodMilliseconds(settings.periodIndex); period > 0)
        settings.periodMs = period;

    const auto readPrice = [](QRadioButton *radio, QLineEdit *rate, QComboBox *column, int &type, double &factor,
                              QString &field) {
        if (radio->isChecked()) {
            type = 0;
            factor = userNumberFromText(rate->text().trimmed());
            field = comboValue(column);
        } else {
            type = 1;
            factor = 0;
            field.clear();
        }
    };
    readPrice(ui->platformPriceRadio, ui->platformPriceRateEdit, ui->platformPriceCombo, settings.platformPriceType,
              settings.platformPriceRate, settings.platformPriceLevel);
    readPrice(ui->circlePriceRadio, ui->circlePriceRateEdit, ui->circlePriceCombo, settings.circlePriceType,
              settings.circlePriceRate, settings.circlePriceLevel);
    settings.stockAmountType = ui->stockAmountRadio->isChecked() ? 0 : 1;
    accept();
}
