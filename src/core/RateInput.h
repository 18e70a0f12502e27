#pragma once

#include <QChar>
#include <QString>

// The multipliers of the price rows (upload options, automatic publishing settings) as typed by the dealer.

// Whether a typed character may go into a multiplier whose text is text: Backspace (8), "." and digits
// only; one "." at most; nothing but Backspace once two characters follow the ".".
bool rateKeyAccepted(const QString &text, QChar key);
