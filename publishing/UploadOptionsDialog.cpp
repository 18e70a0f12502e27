/*
 * Collects how an upload shows its parts: on sale or only synced, platform and circle price each
 * either shown from a chosen price column times a rate or hidden, and stock shown as an amount or
 * not. The constructor fills the price columns and wires the rate edits and radios. confirm
 * refuses a shown price whose rate is not above 0. ReadUploadOptions then turns the accepted
 * dialog into UploadOptions.
 */
#include "publishing/UploadOptionsDialog.h"

#include "ui_UploadOptionsDialog.h"

#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "publishing/ComboValues.h"

UploadOptionsDialog::UploadOptionsDialog(QWidget *owner)
    : BaseDialog(owner), ui(std::make_unique<Ui::UploadOptionsDialog>())
{
    ui->setupUi(this);
    SetFormFont(this, BaseFormFont());
    FillPriceColumns(ui->platformPriceCombo);
    FillPriceColumns(ui->circlePriceCombo);
    // One key handler serves both rate edits: it judges the key against the text of whichever edit
    // sent it.
    InstallRateKeyFilter(this, {ui->platformPriceRateEdit, ui->circlePriceRateEdit},
                         [this](QObject *sender, QChar key) { return circleRateKeyPressed(sender, key); });

    ConnectHandler(ui->okButton, &QAbstractButton::clicked, this, &UploadOptionsDialog::confirm);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FollowRateRadios(this,
                     {{ui->platformPriceRadio, ui->platformPriceHideRadio, ui->platformPriceRateEdit},
                      {ui->circlePriceRadio, ui->circlePriceHideRadio, ui->circlePriceRateEdit}},
                     &QAbstractButton::toggled);
}

UploadOptionsDialog::~UploadOptionsDialog() = default;

bool UploadOptionsDialog::circleRateKeyPressed(QObject *sender, QChar key)
{
    const auto *edit = qobject_cast<QLineEdit *>(sender);
    return edit && RateKeyAccepted(edit->text(), key);
}

void UploadOptionsDialog::confirm()
{
    const auto checkRate = [this](QRadioButton *radio, QLineEdit *edit, const QString &message) {
        // Only a shown price needs a rate; a hidden one is not checked. Abort ends the handler
        // here, so accept() below is not reached and focus stays on the bad rate.
        if (radio->isChecked() && StrToFloatUser(edit->text()) <= 0) {
            ShowMessage(this, message, QStringLiteral("警告"), MessageIcon::Warning);
            edit->setFocus();
            Abort();
        }
    };
    checkRate(ui->platformPriceRadio, ui->platformPriceRateEdit, QStringLiteral("平台价格倍率必须大于0！"));
    checkRate(ui->circlePriceRadio, ui->circlePriceRateEdit, QStringLiteral("圈内价格倍率必须大于0！"));
    accept();
}

UploadOptions ReadUploadOptions(const UploadOptionsDialog &dialog)
{
    const Ui::UploadOptionsDialog &ui = *dialog.ui;
    UploadOptions options;
    options.IsOnSale = ui.onlySyncRadio->isChecked() ? 0 : 1;
    // Show type 0 carries the column and the rate. Type 1 is a hidden price with rate 0, its field
    // left as UploadOptions starts it.
    if (ui.platformPriceRadio->isChecked()) {
        options.PlatformPriceShowType = 0;
        options.PlatformPriceField = ComboValue(ui.platformPriceCombo);
        options.PlatformPriceRate = StrToFloatUser(ui.platformPriceRateEdit->text().trimmed());
    } else {
        options.PlatformPriceShowType = 1;
        options.PlatformPriceRate = 0;
    }
    if (ui.circlePriceRadio->isChecked()) {
        options.CirclePriceShowType = 0;
        options.CirclePriceField = ComboValue(ui.circlePriceCombo);
        options.CirclePriceRate = StrToFloatUser(ui.circlePriceRateEdit->text().trimmed());
    } else {
        options.CirclePriceShowType = 1;
        options.CirclePriceRate = 0;
    }
    options.StockShowType = ui.stockAmountRadio->isChecked() ? 0 : 1;
    return options;
}
