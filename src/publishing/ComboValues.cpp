/*
 * Each item carries its shown text and, as user data, its stored value; the helpers fill, look up
 * and select items by that value. Filling and selecting run under a QSignalBlocker, so code-driven
 * changes never emit currentIndexChanged and never reach handlers meant for the dealer's choices.
 */
#include "publishing/ComboValues.h"

#include <QComboBox>
#include <QSignalBlocker>

void comboClearItems(QComboBox *combo)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
}

void comboAddItem(QComboBox *combo, const QString &text, const QString &value)
{
    const QSignalBlocker blocker(combo);
    combo->addItem(text, value);
}

int comboIndexOfValue(const QComboBox *combo, const QString &value)
{
    for (int i = 0; i < combo->count(); ++i) {
        // The comparison ignores case and the first match wins, so a stored "abc" selects an item
        // whose value is "ABC".
        if (combo->itemData(i).toString().compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void comboSelectValue(QComboBox *combo, const QString &value)
{
    // An unknown value gives -1, and setCurrentIndex(-1) leaves nothing selected.
    comboSelectIndex(combo, comboIndexOfValue(combo, value));
}

void comboSelectIndex(QComboBox *combo, int index)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

Result<QString> comboValueOf(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    // Nothing selected, or an empty list, gives index -1, which then appears in the message as
    // "(-1)".
    if (index < 0 || index >= combo->count())
        return Outcome::defaultError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return combo->itemData(index).toString();
}

QString comboSelectedValue(const QComboBox *combo)
{
    const Result<QString> value = comboValueOf(combo);
    return value.goesOn() ? *value : QString();
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList comboValues(const QComboBox *combo)
{
    QStringList values;
    for (int i = 0; i < combo->count(); ++i)
        values << combo->itemData(i).toString();
    return values;
}
