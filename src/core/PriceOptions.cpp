/*
 * Turns a dialog's price rows into checked PriceOptions. readPriceRow reads one row into the given
 * fields, and checkPriceChoice runs it on the platform row, then on the circle row, returning the
 * first outcome that does not go on.
 */
#include "core/PriceOptions.h"

#include "core/NumberText.h"

namespace
{
// One price row: show type, multiplier and column, or the stop that refused its multiplier.
Outcome readPriceRow(bool shown, const QString &rateText, const QString &field, const QString &tooLowText,
                     int &showType, double &rate, QString &column)
{
    // A hidden row is never parsed, so whatever text its multiplier box holds cannot stop the
    // check.
    if (!shown) {
        showType = 1;
        rate = 0;
        column.clear();
        return Outcome::goOn();
    }
    // Blanks around the number do not matter to the conversion; the message names the text as typed.
    const Result<double> number = userNumberOfText(rateText);
    if (!number.goesOn())
        return number.outcome();
    // Text that parses but is not positive, such as "0" or "-1.5", is refused; "1.2" gives show
    // type 0 and multiplier 1.2.
    if (*number <= 0)
        return Outcome::message(tooLowText, QStringLiteral("警告"), MessageIcon::Warning);
    showType = 0;
    rate = *number;
    column = field;
    return Outcome::goOn();
}
} // namespace

Result<PriceOptions> checkPriceChoice(const PriceChoice &choice, RateRefused *refusedRow)
{
    // Only a Message outcome (the too-low box) marks the row; a parse error leaves *refusedRow
    // untouched, and a null pointer is allowed.
    const auto refuse = [refusedRow](const Outcome &outcome, RateRefused row) {
        if (refusedRow && outcome.kind() == Outcome::Kind::Message)
            *refusedRow = row;
        return outcome;
    };
    PriceOptions options;
    options.isOnSale = choice.onSale ? 1 : 0;
    if (const Outcome platform =
            readPriceRow(choice.platformPriceShown, choice.platformRateText, choice.platformPriceField,
                         QStringLiteral("平台价格倍率必须大于0！"), options.platformPriceShowType,
                         options.platformPriceRate, options.platformPriceField);
        !platform.goesOn())
        return refuse(platform, RateRefused::Platform);
    // Read only after the platform row passed, so at most one row is ever reported as refused.
    if (const Outcome circle = readPriceRow(choice.circlePriceShown, choice.circleRateText, choice.circlePriceField,
                                            QStringLiteral("圈内价格倍率必须大于0！"), options.circlePriceShowType,
                                            options.circlePriceRate, options.circlePriceField);
        !circle.goesOn())
        return refuse(circle, RateRefused::Circle);
    options.stockShowType = choice.realStock ? 0 : 1;
    return options;
}
