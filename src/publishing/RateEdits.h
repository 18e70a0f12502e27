#pragma once

#include "core/PriceOptions.h"
#include "core/RateInput.h"

#include <QChar>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QObject;
class QRadioButton;

// The price rows of the upload options and the automatic publishing settings: a price column list, a
// multiplier edit, and a radio that shows the price next to one that hides it.

// Fills a price column list with "价格1".."价格5" (values "SalePrice1".."SalePrice5") and selects the first.
void fillPriceColumns(QComboBox *combo);

// A click on a price row's radio (showsPrice: the radio that shows the price): the multiplier is enabled
// while the price is shown; disabled, it goes back to "1.0".
void applyRateChoice(const QRadioButton *radio, bool showsPrice, QLineEdit *rate);

// One price row: the radio that shows the price, the one that hides it, and the multiplier they govern.
struct PriceRateRow {
    QRadioButton *showRadio;
    QRadioButton *hideRadio;
    QLineEdit *rate;
};

// Applies applyRateChoice whenever a radio of the rows emits signal: QAbstractButton::clicked follows the
// dealer's clicks only, QAbstractButton::toggled also a choice the program makes.
void followRateRadios(QObject *owner, std::initializer_list<PriceRateRow> rows, void (QAbstractButton::*signal)(bool));

// Filters every character typed into the multiplier edits (Backspace as 8) through rateKeyAccepted; a
// character it refuses never reaches the edit. Keys that type nothing pass untouched.
void installRateKeyFilter(QObject *owner, std::initializer_list<QLineEdit *> edits);

// The price rows of a dialog as the dealer left them; onlySyncRadio is null where the dialog puts nothing on sale.
struct PriceRowWidgets {
    QRadioButton *platformPriceRadio;
    QLineEdit *platformPriceRateEdit;
    QComboBox *platformPriceCombo;
    QRadioButton *circlePriceRadio;
    QLineEdit *circlePriceRateEdit;
    QComboBox *circlePriceCombo;
    QRadioButton *stockAmountRadio;
    QRadioButton *onlySyncRadio = nullptr;
};
Result<PriceChoice> priceChoiceOf(const PriceRowWidgets &rows);
// Puts the focus on the multiplier checkPriceChoice refused, if it refused one.
void focusRefusedRate(const PriceRowWidgets &rows, RateRefused refused);
