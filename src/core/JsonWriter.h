#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// The one writer of the JSON texts this program sends to the platform. The texts are compact (no blanks
// between tokens) and pure ASCII: inside strings the quote, backslash and slash are escaped with a
// backslash, backspace, tab, line feed, form feed and carriage return take their short escapes, and every
// other character below 32 or from 128 up is written as \u with four upper-case hexadecimal digits (UTF-16
// code units, so a character beyond the basic plane becomes its two surrogates).

// A JSON object whose members are all strings, in the order given (the platform reads the keys by name,
// but the order is kept so that the texts are stable).
using JsonStringItem = QList<QPair<QString, QString>>;

// Append the text as a JSON string (quotes included) or the item as an object to out.
void appendJsonString(QString &out, QStringView text);
void appendJsonObject(QString &out, const JsonStringItem &item);

// The text as a JSON string, quotes included.
QString jsonStringText(const QString &text);
// An array of string objects.
QString jsonArrayOfItems(const QList<JsonStringItem> &items);
// An array of count string objects, item(i) made only when it is written, so a large upload never holds
// all its items at once.
QString jsonArrayOfItems(qsizetype count, const std::function<JsonStringItem(qsizetype index)> &item);
