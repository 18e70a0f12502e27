#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

// The one writer of the JSON texts this program sends to the platform. The texts are compact (no blanks
// between tokens) and pure ASCII: inside strings the quote, backslash and slash are escaped with a
// backslash, backspace, tab, line feed, form feed and carriage return take their short escapes, and every
// other character below 32 or from 128 up is written as \u with four upper-case hexadecimal digits (UTF-16
// code units, so a character beyond the basic plane becomes its two surrogates).
//
// Values are written one after the other straight into one byte buffer; the commas between them come by
// themselves. Only strings are written: every value the platform is sent is one.
class JsonWriter
{
  public:
    // reserve: the bytes the text is expected to take, so that a large text is seldom copied as it grows.
    explicit JsonWriter(qsizetype reserve = 0);

    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    // The key of an object's member; its value is written next.
    void key(QLatin1StringView name);
    void key(QStringView name);
    // A string value, escaped.
    void string(QStringView text);
    void member(QLatin1StringView name, QStringView text)
    {
        key(name);
        string(text);
    }

    qsizetype size() const { return m_size; }
    // Room for bytes in all; pages of it that nothing is written to take no memory.
    void reserve(qsizetype bytes);
    // The text written; the writer starts empty again.
    QByteArray take();

  private:
    // Where the next count bytes go, the comma before a value written when one is due.
    char *next(qsizetype count);
    void grow(qsizetype count);
    void open(char bracket);
    void close(char bracket);

    QByteArray m_buffer; // its size is the room; the first m_size bytes are written
    char *m_data = nullptr;
    qsizetype m_size = 0;
};

// A JSON object whose members are all strings, in the order given (the platform reads the keys by name,
// but the order is kept so that the texts are stable).
using JsonStringItem = QList<QPair<QString, QString>>;

// Writes the item as an object.
void writeJsonObject(JsonWriter &out, const JsonStringItem &item);
// The text as a JSON string, quotes included.
QString jsonStringText(const QString &text);
// An array of string objects.
QString jsonArrayOfItems(const QList<JsonStringItem> &items);
