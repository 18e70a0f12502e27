/*
 * Builds JSON text by hand from Qt strings: quoted strings, objects of string pairs and arrays.
 * AppendJsonString copies runs of printable ASCII as they are and sends every other code unit to
 * AppendEscaped, so the output is pure ASCII. Objects and arrays append into one growing QString.
 */
#include "publishing/JsonWriter.h"

namespace
{
// Characters written as they are: printable ASCII but the quote, the backslash and the slash.
bool IsPlain(char16_t code)
{
    return code >= 32 && code < 128 && code != u'"' && code != u'\\' && code != u'/';
}

void AppendEscaped(QString &out, char16_t code)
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
    if (shortEscape) {
        const char16_t escape[] = {u'\\', shortEscape};
        out.append(QStringView(escape, 2));
        return;
    }
    const char16_t escape[] = {u'\\',
                               u'u',
                               hexDigits[(code >> 12) & 0xF],
                               hexDigits[(code >> 8) & 0xF],
                               hexDigits[(code >> 4) & 0xF],
                               hexDigits[code & 0xF]};
    out.append(QStringView(escape, 6));
}
} // namespace

void AppendJsonString(QString &out, QStringView text)
{
    out.append(u'"');
    // Runs of plain characters go in at once: most texts are one run.
    const char16_t *run = text.utf16();
    const char16_t *const end = run + text.size();
    for (const char16_t *at = run; at != end; ++at) {
        if (IsPlain(*at))
            continue;
        // Flushes the plain run before the character that needs escaping; the run then starts just
        // past it.
        out.append(QStringView(run, at));
        AppendEscaped(out, *at);
        run = at + 1;
    }
    out.append(QStringView(run, end));
    out.append(u'"');
}

void AppendJsonObject(QString &out, const TJsonStringItem &item)
{
    out.append(u'{');
    // Pairs are written in list order, and duplicate keys are written as they are.
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (i > 0)
            out.append(u',');
        AppendJsonString(out, item.at(i).first);
        out.append(u':');
        AppendJsonString(out, item.at(i).second);
    }
    out.append(u'}');
}

QString JsonStringText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

QString JsonObjectText(const TJsonStringItem &item)
{
    QString out;
    AppendJsonObject(out, item);
    return out;
}

QString JsonArrayText(const QStringList &elements)
{
    // Exact length: two brackets, one comma between each pair of elements, and the element texts.
    // An empty list gives 2, i.e. "[]".
    qsizetype size = 2 + qMax<qsizetype>(0, elements.size() - 1);
    for (const QString &element : elements)
        size += element.size();
    QString out;
    out.reserve(size);
    out.append(u'[');
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out.append(u',');
        // Elements are inserted unescaped, so each must already be JSON text.
        out.append(elements.at(i));
    }
    out.append(u']');
    return out;
}

QString JsonArrayOfItems(const QList<TJsonStringItem> &items)
{
    // The lambda captures items by reference; it is only called inside this call.
    return JsonArrayOfItems(items.size(), [&items](qsizetype index) { return items.at(index); });
}

QString JsonArrayOfItems(qsizetype count, const std::function<TJsonStringItem(qsizetype index)> &item)
{
    QString out;
    out.append(u'[');
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            out.append(u',');
        AppendJsonObject(out, item(i));
    }
    out.append(u']');
    return out;
}
