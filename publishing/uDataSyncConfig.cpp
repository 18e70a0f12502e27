/*
 * Collects the upload choices: on sale or only synced, platform and circle prices each shown from
 * a price column times a rate or hidden, and stock shown as an amount or not. The constructor
 * fills the price columns, filters the rate keys, and wires OK and the four price radios to their
 * handlers. OK lets the dialog close only when every shown price has a rate above 0.
 * ReadUploadOptions then reads the form into TUploadOptions.
 */
#include "publishing/uDataSyncConfig.h"

#include "ui_FrmDataSyncConfig.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormLook.h"
#include "publishing/ComboValues.h"

TFrmDataSyncConfig::TFrmDataSyncConfig(QWidget *owner)
    : TFrmBaseForm(owner), ui(std::make_unique<Ui::FrmDataSyncConfig>())
{
    ui->setupUi(this);
    SetFormFont(this, BaseFormFont());
    FillPriceColumns(ui->rzCmbPlatPrice);
    FillPriceColumns(ui->rzCmbCirclePrice);
    // Both rate edits share this handler, which works on the sending edit, so its circle name does
    // not limit it to the circle rate.
    InstallRateKeyFilter(this, {ui->rzNumEdtPlatPriceRate, ui->rzNumEdtCirclePriceRate},
                         [this](QObject *sender, QChar key) { return rzNumEdtCirclePriceRateKeyPress(sender, key); });

    // Each signal reaches its handler inside RunHandler, the wrapper within which the Abort in
    // rzBmpBtnOkClick is raised.
    const auto bind = [this](QAbstractButton *button, void (TFrmDataSyncConfig::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(ui->rzBmpBtnOk, &TFrmDataSyncConfig::rzBmpBtnOkClick);
    connect(ui->rzBmpBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled fires both when a radio is checked and when it is unchecked, so each pair's handler
    // runs on both changes.
    const auto bindToggle = [this](QRadioButton *radio, void (TFrmDataSyncConfig::*handler)()) {
        connect(radio, &QRadioButton::toggled, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bindToggle(ui->rzRdBtnPlatPrice, &TFrmDataSyncConfig::rzRdBtnPlatPriceClick);
    bindToggle(ui->rzRdBtnPlatPriceHide, &TFrmDataSyncConfig::rzRdBtnPlatPriceHideClick);
    bindToggle(ui->rzRdBtnCirclePrice, &TFrmDataSyncConfig::rzRdBtnCirclePriceClick);
    bindToggle(ui->rzRdBtnCirclePriceHide, &TFrmDataSyncConfig::rzRdBtnCirclePriceHideClick);
}

TFrmDataSyncConfig::~TFrmDataSyncConfig() = default;

bool TFrmDataSyncConfig::rzNumEdtCirclePriceRateKeyPress(QObject *sender, QChar key)
{
    const auto *edit = qobject_cast<QLineEdit *>(sender);
    return edit && RateKeyAccepted(edit->text(), key);
}

void TFrmDataSyncConfig::rzBmpBtnOkClick()
{
    const auto checkRate = [this](QRadioButton *radio, QLineEdit *edit, const QString &message) {
        if (radio->isChecked() && StrToFloatUser(edit->text()) <= 0) {
            ShowMessage(this, message, QStringLiteral("警告"), MessageIcon::Warning);
            edit->setFocus();
            Abort();
        }
    };
    checkRate(ui->rzRdBtnPlatPrice, ui->rzNumEdtPlatPriceRate, QStringLiteral("平台价格倍率必须大于0！"));
    checkRate(ui->rzRdBtnCirclePrice, ui->rzNumEdtCirclePriceRate, QStringLiteral("圈内价格倍率必须大于0！"));
    accept();
}

void TFrmDataSyncConfig::rzRdBtnPlatPriceClick()
{
    // The flag is true for the radio that shows the price and false for the one that hides it;
    // both name the same rate edit.
    RateRadioClick(ui->rzRdBtnPlatPrice, true, ui->rzNumEdtPlatPriceRate);
}

void TFrmDataSyncConfig::rzRdBtnPlatPriceHideClick()
{
    RateRadioClick(ui->rzRdBtnPlatPriceHide, false, ui->rzNumEdtPlatPriceRate);
}

void TFrmDataSyncConfig::rzRdBtnCirclePriceClick()
{
    RateRadioClick(ui->rzRdBtnCirclePrice, true, ui->rzNumEdtCirclePriceRate);
}

void TFrmDataSyncConfig::rzRdBtnCirclePriceHideClick()
{
    RateRadioClick(ui->rzRdBtnCirclePriceHide, false, ui->rzNumEdtCirclePriceRate);
}

TUploadOptions ReadUploadOptions(const TFrmDataSyncConfig &dialog)
{
    const Ui::FrmDataSyncConfig &ui = *dialog.ui;
    TUploadOptions options;
    // 0 when only syncing, 1 otherwise. A shown price gets type 0 with its column and trimmed
    // rate; a hidden one gets type 1 and rate 0, its field left untouched.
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
