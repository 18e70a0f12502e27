#include "publishing/uDataSyncConfig.h"

#include "ui_FrmDataSyncConfig.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "publishing/ComboValues.h"

#include <QKeyEvent>

QPointer<TFrmDataSyncConfig> FrmDataSyncConfig;

bool RateKeyAccepted(const QString &text, QChar key)
{
    const bool backspace = key.unicode() == 8;
    if (!backspace && key != u'.' && !(key >= u'0' && key <= u'9'))
        return false;
    if (key == u'.' && text.contains(u'.'))
        return false;
    const qsizetype point = text.indexOf(u'.');
    if (!backspace && point >= 0 && text.size() - point - 1 >= 2)
        return false;
    return true;
}

TFrmDataSyncConfig::TFrmDataSyncConfig(QWidget *owner)
    : TFrmBaseForm(owner), ui(std::make_unique<Ui::FrmDataSyncConfig>())
{
    ui->setupUi(this);
    setFont(BaseFormFont());
    for (QComboBox *combo : {ui->rzCmbPlatPrice, ui->rzCmbCirclePrice}) {
        for (int n = 1; n <= 5; ++n)
            ComboAddItem(combo, QStringLiteral("价格") + QString::number(n), QStringLiteral("SalePrice") + QString::number(n));
        ComboSelectIndex(combo, 0);
    }
    for (QLineEdit *edit : {ui->rzNumEdtPlatPriceRate, ui->rzNumEdtCirclePriceRate})
        edit->installEventFilter(this);

    const auto bind = [this](QAbstractButton *button, void (TFrmDataSyncConfig::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(ui->rzBmpBtnOk, &TFrmDataSyncConfig::rzBmpBtnOkClick);
    connect(ui->rzBmpBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    const auto bindToggle = [this](QRadioButton *radio, void (TFrmDataSyncConfig::*handler)()) {
        connect(radio, &QRadioButton::toggled, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bindToggle(ui->rzRdBtnPlatPrice, &TFrmDataSyncConfig::rzRdBtnPlatPriceClick);
    bindToggle(ui->rzRdBtnPlatPriceHide, &TFrmDataSyncConfig::rzRdBtnPlatPriceHideClick);
    bindToggle(ui->rzRdBtnCirclePrice, &TFrmDataSyncConfig::rzRdBtnCirclePriceClick);
    bindToggle(ui->rzRdBtnCirclePriceHide, &TFrmDataSyncConfig::rzRdBtnCirclePriceHideClick);
}

TFrmDataSyncConfig::~TFrmDataSyncConfig() = default;

bool TFrmDataSyncConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == ui->rzNumEdtPlatPriceRate || watched == ui->rzNumEdtCirclePriceRate)) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Only typed characters pass the filter; moving the caret or Delete are not characters.
        QChar key;
        if (keyEvent->key() == Qt::Key_Backspace)
            key = QChar(8);
        else if (!keyEvent->text().isEmpty())
            key = keyEvent->text().at(0);
        else
            return TFrmBaseForm::eventFilter(watched, event);
        if (!rzNumEdtCirclePriceRateKeyPress(watched, key))
            return true;
    }
    return TFrmBaseForm::eventFilter(watched, event);
}

bool TFrmDataSyncConfig::rzNumEdtCirclePriceRateKeyPress(QObject *sender, QChar key)
{
    const auto *edit = qobject_cast<QLineEdit *>(sender);
    return edit && RateKeyAccepted(edit->text(), key);
}

void TFrmDataSyncConfig::rzBmpBtnOkClick()
{
    const auto checkRate = [this](QRadioButton *radio, QLineEdit *edit, const QString &message) {
        if (radio->isChecked() && StrToFloatUser(edit->text()) <= 0) {
            MessageBox(this, message, QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
            edit->setFocus();
            Abort();
        }
    };
    checkRate(ui->rzRdBtnPlatPrice, ui->rzNumEdtPlatPriceRate, QStringLiteral("平台价格倍率必须大于0！"));
    checkRate(ui->rzRdBtnCirclePrice, ui->rzNumEdtCirclePriceRate, QStringLiteral("圈内价格倍率必须大于0！"));
    accept();
}

namespace
{
void EnableRate(QLineEdit *edit, bool enabled)
{
    edit->setEnabled(enabled);
    if (!enabled)
        edit->setText(QStringLiteral("1.0"));
}
} // namespace

void TFrmDataSyncConfig::rzRdBtnPlatPriceClick()
{
    EnableRate(ui->rzNumEdtPlatPriceRate, ui->rzRdBtnPlatPrice->isChecked());
}

void TFrmDataSyncConfig::rzRdBtnPlatPriceHideClick()
{
    EnableRate(ui->rzNumEdtPlatPriceRate, !ui->rzRdBtnPlatPriceHide->isChecked());
}

void TFrmDataSyncConfig::rzRdBtnCirclePriceClick()
{
    EnableRate(ui->rzNumEdtCirclePriceRate, ui->rzRdBtnCirclePrice->isChecked());
}

void TFrmDataSyncConfig::rzRdBtnCirclePriceHideClick()
{
    EnableRate(ui->rzNumEdtCirclePriceRate, !ui->rzRdBtnCirclePriceHide->isChecked());
}

TUploadOptions ReadUploadOptions(const TFrmDataSyncConfig &dialog)
{
    const Ui::FrmDataSyncConfig &ui = *dialog.ui;
    TUploadOptions options;
    options.IsSaling = ui.rzRdBtnOnlySync->isChecked() ? 0 : 1;
    if (ui.rzRdBtnPlatPrice->isChecked()) {
        options.PlatPriceShowType = 0;
        options.PlatPriceField = ComboValue(ui.rzCmbPlatPrice);
        options.PlatPriceRate = StrToFloatUser(ui.rzNumEdtPlatPriceRate->text().trimmed());
    } else {
        options.PlatPriceShowType = 1;
        options.PlatPriceRate = 0;
    }
    if (ui.rzRdBtnCirclePrice->isChecked()) {
        options.CirclePriceShowType = 0;
        options.CirclePriceField = ComboValue(ui.rzCmbCirclePrice);
        options.CirclePriceRate = StrToFloatUser(ui.rzNumEdtCirclePriceRate->text().trimmed());
    } else {
        options.CirclePriceShowType = 1;
        options.CirclePriceRate = 0;
    }
    options.StockShowType = ui.rzRdBtnStockAmount->isChecked() ? 0 : 1;
    return options;
}
