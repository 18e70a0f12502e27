/*
 * Helpers for dialogs with price rows: they fill the column lists, tie each multiplier edit to its
 * pair of radios, filter keys typed into the multipliers and read the rows back into a
 * PriceChoice. Each call to installRateKeyFilter makes one filter object, parented to the owner
 * and shared by all the edits passed.
 */
#include "publishing/RateEdits.h"

#include "publishing/ComboValues.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace
{
// Returning true swallows a key press; any other return lets it through to the edit.
class RateKeyFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const auto *edit = qobject_cast<QLineEdit *>(watched);
        // Only typed characters pass the filter; moving the caret or Delete are not characters.
        QChar key;
        if (keyEvent->key() == Qt::Key_Backspace)
            key = QChar(8);
        else if (!keyEvent->text().isEmpty())
            key = keyEvent->text().at(0);
        // A watched object that is not a QLineEdit, or a key that yields no character, always
        // passes.
        return edit && !key.isNull() && !rateKeyAccepted(edit->text(), key);
    }
};
} // namespace

void fillPriceColumns(QComboBox *combo)
{
    // Example: n = 3 adds the item 价格3 with the value SalePrice3.
    for (int n = 1; n <= 5; ++n)
        comboAddItem(combo, QStringLiteral("价格") + QString::number(n),
                     QStringLiteral("SalePrice") + QString::number(n));
    comboSelectIndex(combo, 0);
}

void applyRateChoice(const QRadioButton *radio, bool showsPrice, QLineEdit *rate)
{
    // Example: clicking the hide radio (showsPrice false) checks it, so true == false disables the
    // edit and resets it to 1.0. Clicking the show radio checks it too, so true == true enables
    // the edit.
    const bool enabled = radio->isChecked() == showsPrice;
    rate->setEnabled(enabled);
    if (!enabled)
        rate->setText(QStringLiteral("1.0"));
}

void followRateRadios(QObject *owner, std::initializer_list<PriceRateRow> rows, void (QAbstractButton::*signal)(bool))
{
    for (const PriceRateRow &row : rows)
        for (const auto &[radio, showsPrice] : {std::pair(row.showRadio, true), std::pair(row.hideRadio, false)})
            QObject::connect(radio, signal, owner,
                             [radio, showsPrice, rate = row.rate] { applyRateChoice(radio, showsPrice, rate); });
}

void installRateKeyFilter(QObject *owner, std::initializer_list<QLineEdit *> edits)
{
    // Because the filter is parented to owner, it is deleted with the owner.
    auto *filter = new RateKeyFilter(owner);
    for (QLineEdit *edit : edits)
        edit->installEventFilter(filter);
}

Result<PriceChoice> priceChoiceOf(const PriceRowWidgets &rows)
{
    PriceChoice choice;
    // Without an only-sync radio, onSale is false.
    choice.onSale = rows.onlySyncRadio && !rows.onlySyncRadio->isChecked();
    choice.platformPriceShown = rows.platformPriceRadio->isChecked();
    choice.platformRateText = rows.platformPriceRateEdit->text();
    // The columns are lists that always hold a choice; a hidden price has none. A shown price without one
    // stops with the list's error.
    if (choice.platformPriceShown) {
        const Result<QString> field = comboValueOf(rows.platformPriceCombo);
        if (!field.goesOn())
            return field.outcome();
        choice.platformPriceField = *field;
    }
    choice.circlePriceShown = rows.circlePriceRadio->isChecked();
    choice.circleRateText = rows.circlePriceRateEdit->text();
    if (choice.circlePriceShown) {
        const Result<QString> field = comboValueOf(rows.circlePriceCombo);
        if (!field.goesOn())
            return field.outcome();
        choice.circlePriceField = *field;
    }
    choice.realStock = rows.stockAmountRadio->isChecked();
    return choice;
}

void focusRefusedRate(const PriceRowWidgets &rows, RateRefused refused)
{
    if (refused == RateRefused::Platform)
        rows.platformPriceRateEdit->setFocus();
    else if (refused == RateRefused::Circle)
        rows.circlePriceRateEdit->setFocus();
}
