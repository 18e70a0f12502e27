/*
 * Helpers for entering and showing numbers and for building JSON text. Key presses for a rate
 * field are screened, typed numbers are parsed in the system locale, and numbers are printed with
 * a given decimal separator. Lists of string pairs become a JSON array of objects.
 */
#include "publishing/AutoPublishPending.h"

#include "platform/vcl/Abort.h"

#include <QLocale>

bool RateKeyAccepted(const QString &text, QChar key)
{
    // Accepts backspace (code 8), digits and a single point, and refuses further keys once two
    // digits follow the point.
    const bool backspace = key.unicode() == 8;
    if (!backspace && key != u'.' && !(key >= u'0' && key <= u'9'))
        return false;
    if (key == u'.' && text.contains(u'.'))
        return false;
    const qsizetype point = text.indexOf(u'.');
    // For the text "3.45", the point is at 1 and 4-1-1 = 2 digits follow it, so a digit is
    // refused.
    return backspace || point < 0 || text.size() - point - 1 < 2;
}

double StrToFloatUser(const QString &text)
{
    bool ok = false;
    const double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QString JsonArrayOfItems(const QList<TJsonStringItem> &items)
{
    const auto str = [](const QString &t) -> QString {
        QString out = QStringLiteral("\"");
        for (QChar c : t) {
            switch (c.unicode()) {
            case '"': out += QLatin1String("\\\""); break;
            case '\\': out += QLatin1String("\\\\"); break;
            case '/': out += QLatin1String("\\/"); break;
            case 8: out += QLatin1String("\\b"); break;
            case 9: out += QLatin1String("\\t"); break;
            case 10: out += QLatin1String("\\n"); break;
            case 12: out += QLatin1String("\\f"); break;
            case 13: out += QLatin1String("\\r"); break;
            default:
                if (c.unicode() < 32 || c.unicode() >= 128)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("\\U"), QLatin1String("\\u"));
                else
                    out += c;
            }
        }
        return out + QLatin1Char('"');
    };
    QStringList objects;
    for (const TJsonStringItem &item : items) {
        QStringList members;
        for (const auto &[key, value] : item)
            members << str(key) + QLatin1Char(':') + str(value);
        objects << QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

QChar UserDecimalSeparator()
{
    return QLocale::system().decimalPoint().at(0);
}

QString FloatToText(double value, QChar decimalSeparator)
{
    // -0.0 also compares equal here and gives "0".
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, which may be in exponent form, as in "1e+20".
    QString text = QString::number(value, 'g', 15);
    return text.replace(QLatin1Char('.'), decimalSeparator);
}

double FieldNumber(const QVariant &value)
{
    // Null or empty text counts as zero rather than an error.
    if (value.isNull() || value.toString().isEmpty())
        return 0;
    return value.toDouble();
}
