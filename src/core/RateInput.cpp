/*
 * Decides, keystroke by keystroke, whether a multiplier text may take a character: digits, one
 * point and two decimals.
 */
#include "core/RateInput.h"

bool rateKeyAccepted(const QString &text, QChar key)
{
    const bool backspace = key.unicode() == 8;
    if (!backspace && key != u'.' && !(key >= u'0' && key <= u'9'))
        return false;
    if (key == u'.' && text.contains(u'.'))
        return false;
    const qsizetype point = text.indexOf(u'.');
    // Example: "1.25" gives 4 - 1 - 1 = 2 decimals, so any further digit is refused.
    if (!backspace && point >= 0 && text.size() - point - 1 >= 2)
        return false;
    return true;
}
