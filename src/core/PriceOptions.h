#pragma once

#include "platform/base/Outcome.h"

#include <QString>

// How parts go to the platform, as the dealer chose it for an upload by hand (the upload options) or for
// automatic publishing (its settings): whether they are put on sale, which price column gives the platform
// price and the circle price and by which multiplier, and whether the real stock is sent.
struct PriceOptions {
    int isOnSale = 0;              // 0 upload only, 1 upload and put on sale; automatic publishing sends its own
    int platformPriceShowType = 0; // 0 shown, 1 hidden
    double platformPriceRate = 1;  // 0 when hidden
    QString platformPriceField;    // "SalePrice1".."SalePrice5"; empty when hidden
    int circlePriceShowType = 0;
    double circlePriceRate = 1;
    QString circlePriceField;
    int stockShowType = 0; // 0 real stock, 1 hidden
};

// The price rows as a dialog holds them: the radios that show a price, the multipliers as typed, the chosen
// price columns' values.
struct PriceChoice {
    bool onSale = false;
    bool platformPriceShown = true;
    QString platformRateText;
    QString platformPriceField;
    bool circlePriceShown = true;
    QString circleRateText;
    QString circlePriceField;
    bool realStock = true;
};

// The multiplier a check refused, so the dialog can put the focus there.
enum class RateRefused { None, Platform, Circle };

// The options of a choice, checked row by row, platform price first: a shown price's multiplier that is not
// a number stops with the default error box naming the text as typed; one of 0 or less stops with
// "平台价格倍率必须大于0！" / "圈内价格倍率必须大于0！" under "警告" and sets refusedRow to its row.
// A hidden price gives show type 1, multiplier 0 and no column.
Result<PriceOptions> checkPriceChoice(const PriceChoice &choice, RateRefused *refusedRow = nullptr);
