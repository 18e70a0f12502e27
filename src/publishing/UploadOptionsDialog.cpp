/*
 * Builds the dialog asked before a manual upload and turns its price rows into checked
 * PriceOptions. The constructor fills both price column lists, sets a key filter on the two
 * multiplier edits and ties each radio pair to its edit through their toggled signal. confirm
 * reads the rows, checks the choice, and only if both steps go on stores the options and accepts.
 */
#include "publishing/UploadOptionsDialog.h"

#include "ui_UploadOptionsDialog.h"

#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/RateEdits.h"

UploadOptionsDialog::UploadOptionsDialog(QWidget *owner)
    : BaseDialog(owner), m_ui(std::make_unique<Ui::UploadOptionsDialog>())
{
    m_ui->setupUi(this);
    setFormFont(this, baseFormFont());
    fillPriceColumns(m_ui->platformPriceCombo);
    fillPriceColumns(m_ui->circlePriceCombo);
    installRateKeyFilter(this, {m_ui->platformPriceRateEdit, m_ui->circlePriceRateEdit});

    connect(m_ui->okButton, &QAbstractButton::clicked, this, &UploadOptionsDialog::confirm);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    followRateRadios(this,
                     {{m_ui->platformPriceRadio, m_ui->platformPriceHideRadio, m_ui->platformPriceRateEdit},
                      {m_ui->circlePriceRadio, m_ui->circlePriceHideRadio, m_ui->circlePriceRateEdit}},
                     &QAbstractButton::toggled);
}

UploadOptionsDialog::~UploadOptionsDialog() = default;

PriceRowWidgets UploadOptionsDialog::priceRows() const
{
    return {m_ui->platformPriceRadio,  m_ui->platformPriceRateEdit, m_ui->platformPriceCombo, m_ui->circlePriceRadio,
            m_ui->circlePriceRateEdit, m_ui->circlePriceCombo,      m_ui->stockAmountRadio,   m_ui->onlySyncRadio};
}

void UploadOptionsDialog::confirm()
{
    RateRefused refused = RateRefused::None;
    const Result<PriceChoice> choice = priceChoiceOf(priceRows());
    if (!carryOn(choice, this))
        return;
    // checkPriceChoice fills refused with the multiplier it turned down, so focusRefusedRate can
    // take the dealer to that edit.
    const Result<PriceOptions> options = checkPriceChoice(*choice, &refused);
    if (!carryOn(options, this)) {
        focusRefusedRate(priceRows(), refused);
        return;
    }
    // Written only after both checks, so a cancel or refusal leaves options() at its defaults.
    m_options = *options;
    accept();
}
