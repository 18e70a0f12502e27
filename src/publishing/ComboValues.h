#pragma once

#include "platform/base/Outcome.h"

#include <QString>
#include <QStringList>

class QComboBox;

// Combo boxes that stand for a choice of codes keep two parallel lists: the items shown and the values
// stored (the value rides on each item as its user data). Forms read the value at the selected index and
// select an item by its value, without regard to case; settings, SQL and requests only ever see the value.
// Filling and selecting from code never counts as a change by the dealer: these helpers block the combo's
// signals while they work.

void comboClearItems(QComboBox *combo);
void comboAddItem(QComboBox *combo, const QString &text, const QString &value);

// Index of the first item whose value equals value without regard to case; -1 when none does.
int comboIndexOfValue(const QComboBox *combo, const QString &value);
// Selects the item of that value; no item is selected when the value is not in the list.
void comboSelectValue(QComboBox *combo, const QString &value);
void comboSelectIndex(QComboBox *combo, int index);

// The value at the selected index; with nothing selected, the default error that reading past the end of the
// value list would give ("List index out of bounds (-1)").
Result<QString> comboValueOf(const QComboBox *combo);
// The value at the selected index; empty when nothing is selected.
QString comboSelectedValue(const QComboBox *combo);

QStringList comboItems(const QComboBox *combo);
QStringList comboValues(const QComboBox *combo);
