/*
 * Thin helpers over QComboBox, where each item keeps a code value as item data beside its shown
 * text. Clearing, adding and selecting block the combo's signals, so filling or presetting a list
 * never runs its change handlers. Value lookups ignore case, and ComboItems and ComboValues read
 * the lists out in item order so another combo can be refilled from them.
 */
#include "publishing/ComboValues.h"

#include "platform/base/Abort.h"

#include <QComboBox>
#include <QSignalBlocker>

void ComboClearItems(QComboBox *combo)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
}

void ComboAddItem(QComboBox *combo, const QString &text, const QString &value)
{
    const QSignalBlocker blocker(combo);
    combo->addItem(text, value);
}

int ComboIndexOfValue(const QComboBox *combo, const QString &value)
{
    for (int i = 0; i < combo->count(); ++i) {
        // Case is ignored, so "abc" finds an item stored as "ABC"; the first match wins, and -1
        // means no item has the value.
        if (combo->itemData(i).toString().compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ComboSelectValue(QComboBox *combo, const QString &value)
{
    // A value not in the list gives index -1, which leaves the combo with no current item.
    ComboSelectIndex(combo, ComboIndexOfValue(combo, value));
}

void ComboSelectIndex(QComboBox *combo, int index)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

QString ComboValue(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    // With no selection (index -1) this throws instead of returning an empty value, so callers
    // must check the index first when that can happen.
    if (index < 0 || index >= combo->count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return combo->itemData(index).toString();
}

QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList ComboValues(const QComboBox *combo)
{
    QStringList values;
    for (int i = 0; i < combo->count(); ++i)
        values << combo->itemData(i).toString();
    return values;
}
