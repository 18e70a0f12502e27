#include "core/JsonWriter.h"

#include <algorithm>

namespace
{
// Characters written as they are: printable ASCII but the quote, the backslash and the slash.
bool isPlain(char16_t code)
{
    return code >= 32 && code < 128 && code != u'"' && code != u'\\' && code != u'/';
}

// The most one character takes inside a JSON string.
constexpr qsizetype MaxEscapedSize = 6;

char *writeEscaped(char *at, char16_t code)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    char shortEscape = 0;
    switch (code) {
    case u'"': shortEscape = '"'; break;
    case u'\\': shortEscape = '\\'; break;
    case u'/': shortEscape = '/'; break;
    case u'\b': shortEscape = 'b'; break;
    case u'\t': shortEscape = 't'; break;
    case u'\n': shortEscape = 'n'; break;
    case u'\f': shortEscape = 'f'; break;
    case u'\r': shortEscape = 'r'; break;
    default: break;
    }
    *at++ = '\\';
    if (shortEscape) {
        *at++ = shortEscape;
        return at;
    }
    *at++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *at++ = hexDigits[(code >> shift) & 0xF];
    return at;
}

char16_t codeOf(char latin1)
{
    return static_cast<unsigned char>(latin1);
}
char16_t codeOf(char16_t utf16)
{
    return utf16;
}

// Writes the characters (Latin-1 or UTF-16) as a JSON string at at, which has room for MaxEscapedSize bytes
// per character and the quotes; returns the end.
template <typename TChar> char *writeString(char *at, const TChar *from, qsizetype count)
{
    *at++ = '"';
    for (const TChar *const end = from + count; from != end; ++from) {
        const char16_t code = codeOf(*from);
        if (isPlain(code))
            *at++ = char(code);
        else
            at = writeEscaped(at, code);
    }
    *at++ = '"';
    return at;
}
} // namespace

JsonWriter::JsonWriter(qsizetype reserve)
{
    grow(std::max<qsizetype>(reserve, 64));
}

void JsonWriter::grow(qsizetype count)
{
    // Doubling: a long text is copied only a few times on its way.
    m_buffer.resize(std::max(m_buffer.size() * 2, m_size + count));
    m_data = m_buffer.data();
}

void JsonWriter::reserve(qsizetype bytes)
{
    if (bytes > m_buffer.size()) {
        m_buffer.resize(bytes);
        m_data = m_buffer.data();
    }
}

char *JsonWriter::next(qsizetype count)
{
    // One more for the comma.
    if (m_buffer.size() - m_size < count + 1)
        grow(count + 1);
    char *at = m_data + m_size;
    if (m_size > 0 && at[-1] != '[' && at[-1] != '{' && at[-1] != ':')
        *at++ = ',';
    return at;
}

void JsonWriter::open(char bracket)
{
    char *at = next(1);
    *at++ = bracket;
    m_size = at - m_data;
}

void JsonWriter::close(char bracket)
{
    if (m_buffer.size() == m_size)
        grow(1);
    m_data[m_size++] = bracket;
}

void JsonWriter::key(QLatin1StringView name)
{
    // The program's own keys are plain names, copied as they are; any other is escaped like every string.
    const bool plain = std::all_of(name.begin(), name.end(), [](char ch) { return isPlain(codeOf(ch)); });
    char *at = next((plain ? name.size() : name.size() * MaxEscapedSize) + 3);
    if (plain) {
        *at++ = '"';
        at = std::copy(name.begin(), name.end(), at);
        *at++ = '"';
    } else {
        at = writeString(at, name.data(), name.size());
    }
    *at++ = ':';
    m_size = at - m_data;
}

void JsonWriter::key(QStringView name)
{
    char *at = writeString(next(name.size() * MaxEscapedSize + 3), name.utf16(), name.size());
    *at++ = ':';
    m_size = at - m_data;
}

void JsonWriter::string(QStringView text)
{
    m_size = writeString(next(text.size() * MaxEscapedSize + 2), text.utf16(), text.size()) - m_data;
}

QByteArray JsonWriter::take()
{
    m_buffer.truncate(m_size);
    QByteArray text = std::move(m_buffer);
    m_buffer = QByteArray();
    m_size = 0;
    grow(64);
    return text;
}

void writeJsonObject(JsonWriter &out, const JsonStringItem &item)
{
    out.beginObject();
    for (const auto &[key, value] : item) {
        out.key(key);
        out.string(value);
    }
    out.endObject();
}

QString jsonStringText(const QString &text)
{
    JsonWriter out(text.size() + 2);
    out.string(text);
    return QString::fromLatin1(out.take());
}

QString jsonArrayOfItems(const QList<JsonStringItem> &items)
{
    JsonWriter out;
    out.beginArray();
    for (const JsonStringItem &item : items)
        writeJsonObject(out, item);
    out.endArray();
    return QString::fromLatin1(out.take());
}
