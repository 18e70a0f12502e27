#include "core/JsonWriter.h"

namespace
{
// Characters written as they are: printable ASCII but the quote, the backslash and the slash.
bool isPlain(char16_t code)
{
    return code >= 32 && code < 128 && code != u'"' && code != u'\\' && code != u'/';
}

// The most a text can take as a JSON string: six characters for each of its own, and the quotes.
qsizetype maxStringSize(QStringView text)
{
    return text.size() * 6 + 2;
}

char16_t *writeEscaped(char16_t *at, char16_t code)
{
    static const char16_t hexDigits[] = u"0123456789ABCDEF";
    char16_t shortEscape = 0;
    switch (code) {
    case u'"': shortEscape = u'"'; break;
    case u'\\': shortEscape = u'\\'; break;
    case u'/': shortEscape = u'/'; break;
    case u'\b': shortEscape = u'b'; break;
    case u'\t': shortEscape = u't'; break;
    case u'\n': shortEscape = u'n'; break;
    case u'\f': shortEscape = u'f'; break;
    case u'\r': shortEscape = u'r'; break;
    default: break;
    }
    *at++ = u'\\';
    if (shortEscape) {
        *at++ = shortEscape;
        return at;
    }
    *at++ = u'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *at++ = hexDigits[(code >> shift) & 0xF];
    return at;
}

// Writes the text as a JSON string at at, which has room for maxStringSize(text); returns the end.
char16_t *writeString(char16_t *at, QStringView text)
{
    *at++ = u'"';
    const char16_t *const end = text.utf16() + text.size();
    for (const char16_t *from = text.utf16(); from != end; ++from) {
        if (isPlain(*from))
            *at++ = *from;
        else
            at = writeEscaped(at, *from);
    }
    *at++ = u'"';
    return at;
}

// Makes room for at most extra characters at the end of out and returns where they go; endWrite then
// cuts out to what was written. The room grows out by doubling, so a long text is copied only a few times.
char16_t *beginWrite(QString &out, qsizetype extra)
{
    const qsizetype start = out.size();
    out.resize(start + extra);
    return reinterpret_cast<char16_t *>(out.data()) + start;
}

void endWrite(QString &out, const char16_t *end)
{
    out.resize(end - reinterpret_cast<const char16_t *>(out.constData()));
}
} // namespace

void appendJsonString(QString &out, QStringView text)
{
    endWrite(out, writeString(beginWrite(out, maxStringSize(text)), text));
}

void appendJsonObject(QString &out, const JsonStringItem &item)
{
    // Room for the whole object at once: one size check per item, not one per character.
    qsizetype room = 2;
    for (const auto &[key, value] : item)
        room += maxStringSize(key) + maxStringSize(value) + 2;
    char16_t *at = beginWrite(out, room);
    *at++ = u'{';
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (i > 0)
            *at++ = u',';
        at = writeString(at, item.at(i).first);
        *at++ = u':';
        at = writeString(at, item.at(i).second);
    }
    *at++ = u'}';
    endWrite(out, at);
}

QString jsonStringText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    appendJsonString(out, text);
    return out;
}

QString jsonArrayOfItems(const QList<JsonStringItem> &items)
{
    return jsonArrayOfItems(items.size(), [&items](qsizetype index) { return items.at(index); });
}

QString jsonArrayOfItems(qsizetype count, const std::function<JsonStringItem(qsizetype index)> &item)
{
    QString out;
    out.append(u'[');
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            out.append(u',');
        appendJsonObject(out, item(i));
    }
    out.append(u']');
    return out;
}
