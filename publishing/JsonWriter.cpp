#include "publishing/JsonWriter.h"

QString JsonStringText(const QString &text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        switch (code) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'/': out += QLatin1String("\\/"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default:
            if (code < 32 || code >= 128) {
                out += QLatin1String("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += QLatin1Char(hexDigits[(code >> shift) & 0xF]);
            } else {
                out += ch;
            }
        }
    }
    out += u'"';
    return out;
}

QString JsonObjectText(const TJsonStringItem &item)
{
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (i > 0)
            out += u',';
        out += JsonStringText(item.at(i).first) + u':' + JsonStringText(item.at(i).second);
    }
    out += u'}';
    return out;
}

QString JsonArrayText(const QStringList &elements)
{
    return u'[' + elements.join(u',') + u']';
}

QString JsonArrayOfItems(const QList<TJsonStringItem> &items)
{
    QStringList elements;
    elements.reserve(items.size());
    for (const TJsonStringItem &item : items)
        elements.append(JsonObjectText(item));
    return JsonArrayText(elements);
}
