#include "publishing/UploadOptionsDialog.h"

#include "ui_UploadOptionsDialog.h"

#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/ComboValues.h"

UploadOptionsDialog::UploadOptionsDialog(QWidget *owner)
    : BaseDialog(owner), ui(std::make_unique<Ui::UploadOptionsDialog>())
{
    ui->setupUi(this);
    setFormFont(this, baseFormFont());
    fillPriceColumns(ui->platformPriceCombo);
    fillPriceColumns(ui->circlePriceCombo);
    installRateKeyFilter(this, {ui->platformPriceRateEdit, ui->circlePriceRateEdit},
                         [this](QObject *sender, QChar key) { return circleRateKeyPressed(sender, key); });

    connectHandler(ui->okButton, &QAbstractButton::clicked, this, &UploadOptionsDialog::confirm);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    followRateRadios(this,
                     {{ui->platformPriceRadio, ui->platformPriceHideRadio, ui->platformPriceRateEdit},
                      {ui->circlePriceRadio, ui->circlePriceHideRadio, ui->circlePriceRateEdit}},
                     &QAbstractButton::toggled);
}

UploadOptionsDialog::~UploadOptionsDialog() = default;

bool UploadOptionsDialog::circleRateKeyPressed(QObject *sender, QChar key)
{
    const auto *edit = qobject_cast<QLineEdit *>(sender);
    return edit && rateKeyAccepted(edit->text(), key);
}

void UploadOptionsDialog::confirm()
{
    const auto checkRate = [this](QRadioButton *radio, QLineEdit *edit, const QString &message) {
        if (radio->isChecked() && userNumberFromText(edit->text()) <= 0) {
            showMessage(this, message, QStringLiteral("警告"), MessageIcon::Warning);
            edit->setFocus();
            abortSilently();
        }
    };
    checkRate(ui->platformPriceRadio, ui->platformPriceRateEdit, QStringLiteral("平台价格倍率必须大于0！"));
    checkRate(ui->circlePriceRadio, ui->circlePriceRateEdit, QStringLiteral("圈内价格倍率必须大于0！"));
    accept();
}

UploadOptions readUploadOptions(const UploadOptionsDialog &dialog)
{
    const Ui::UploadOptionsDialog &ui = *dialog.ui;
    UploadOptions options;
    options.isOnSale = ui.onlySyncRadio->isChecked() ? 0 : 1;
    if (ui.platformPriceRadio->isChecked()) {
        options.platformPriceShowType = 0;
        options.platformPriceField = comboValue(ui.platformPriceCombo);
        options.platformPriceRate = userNumberFromText(ui.platformPriceRateEdit->text().trimmed());
    } else {
        options.platformPriceShowType = 1;
        options.platformPriceRate = 0;
    }
    if (ui.circlePriceRadio->isChecked()) {
        options.circlePriceShowType = 0;
        options.circlePriceField = comboValue(ui.circlePriceCombo);
        options.circlePriceRate = userNumberFromText(ui.circlePriceRateEdit->text().trimmed());
    } else {
        options.circlePriceShowType = 1;
        options.circlePriceRate = 0;
    }
    options.stockShowType = ui.stockAmountRadio->isChecked() ? 0 : 1;
    return options;
}
