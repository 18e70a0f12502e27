#include "core/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

QChar userDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

namespace
{
// The rounding of the general path below, done by Qt's number formatting: the reference the fast path
// must equal.
QString floatToTextByQt(double value, QChar decimalSeparator)
{
    // Round to 15 significant digits first: the digits and the exponent come from the rounded value.
    const QString scientific = QString::number(std::fabs(value), 'e', 14); // d.ddddddddddddddde+XX
    const qsizetype ePos = scientific.indexOf(u'e');
    QString digits = scientific.left(ePos).remove(u'.');
    const int exponent = scientific.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString out = value < 0 ? QStringLiteral("-") : QString();
    if (exponent >= 15 || exponent < -5) {
        out += digits.at(0);
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        out += u'E' + QString::number(exponent);
    } else if (exponent >= 0) {
        const QString integerDigits = digits.left(exponent + 1).leftJustified(exponent + 1, u'0');
        out += integerDigits;
        if (digits.size() > exponent + 1)
            out += decimalSeparator + digits.mid(exponent + 1);
    } else {
        out += u'0' + QString(decimalSeparator) + QString(-exponent - 1, u'0') + digits;
    }
    return out;
}

// A computed number as formatFloat writes it, in ASCII with '.' at the decimal separator's place, at out
// (room for 32); 0 when only Qt's rounding gives the text.
qsizetype floatAscii(double value, char *out)
{
    const auto literal = [out](const char *text) {
        const qsizetype count = qsizetype(std::strlen(text));
        std::memcpy(out, text, size_t(count));
        return count;
    };
    if (std::isnan(value))
        return literal("NAN");
    if (std::isinf(value))
        return literal(value < 0 ? "-INF" : "INF");
    if (value == 0)
        return literal("0");
    // Whole numbers of up to 15 digits are their own digits.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return std::to_chars(out, out + 32, qint64(value)).ptr - out;
    // Sixteen significant digits from the standard library, rounded to fifteen here. The library rounds an
    // exact half to even where Qt rounds it up, so a value whose sixteenth digit is a 5 takes Qt's way; any
    // other sixteenth digit says by itself which way the fifteen digits round.
    char wide[40];
    const auto wideEnd = std::to_chars(wide, wide + sizeof wide, std::fabs(value), std::chars_format::scientific, 15);
    if (wideEnd.ec != std::errc() || wide[16] == '5')
        return 0;
    // d.dddddddddddddddde+XX
    const char *ePos = wide + 17;
    char digits[16];
    digits[0] = wide[0];
    std::copy(wide + 2, wide + 16, digits + 1);
    int count = 15;
    int exponent = 0;
    std::from_chars(ePos + 1 + (ePos[1] == '+' ? 1 : 0), wideEnd.ptr, exponent);
    if (wide[16] > '5') {
        int at = count - 1;
        while (at >= 0 && digits[at] == '9')
            digits[at--] = '0';
        if (at >= 0) {
            ++digits[at];
        } else {
            // 9.99...96 and up: the carry makes one more integer digit.
            digits[0] = '1';
            ++exponent;
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;

    char *at = out;
    if (value < 0)
        *at++ = '-';
    if (exponent >= 15 || exponent < -5) {
        *at++ = digits[0];
        if (count > 1) {
            *at++ = '.';
            at = std::copy(digits + 1, digits + count, at);
        }
        *at++ = 'E';
        at = std::to_chars(at, out + 32, exponent).ptr;
    } else if (exponent >= 0) {
        const int integerCount = exponent + 1;
        at = std::copy(digits, digits + std::min(count, integerCount), at);
        for (int i = count; i < integerCount; ++i)
            *at++ = '0';
        if (count > integerCount) {
            *at++ = '.';
            at = std::copy(digits + integerCount, digits + count, at);
        }
    } else {
        *at++ = '0';
        *at++ = '.';
        at = std::fill_n(at, -exponent - 1, '0');
        at = std::copy(digits, digits + count, at);
    }
    return at - out;
}

// A decimal field's text as formatDecimalField gives it, for any value.
QString decimalFieldTextByQt(const QVariant &value, QChar decimalSeparator)
{
    if (!value.isValid() || value.isNull())
        return {};
    QString text;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole number is its digits, as its six zero decimals go below.
        const double number = value.toDouble();
        if (std::fabs(number) < 1e15 && number == std::trunc(number))
            return number == 0 ? QStringLiteral("0") : QString::number(qint64(number));
        text = QString::number(number, 'f', 6);
        break;
    }
    default: text = value.toString().trimmed();
    }
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    if (text.startsWith(u'.'))
        text.prepend(u'0');
    if (text.isEmpty() || text == QLatin1String("0"))
        return QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + text.replace(u'.', decimalSeparator);
}

} // namespace

void floatText(double value, QChar decimalSeparator, NumberText &text)
{
    char ascii[32];
    const qsizetype count = floatAscii(value, ascii);
    if (count > 0)
        text.setAscii(ascii, count, decimalSeparator);
    else
        text.setGeneral(floatToTextByQt(value, decimalSeparator));
}

void decimalFieldText(const QVariant &value, QChar decimalSeparator, NumberText &text)
{
    // The values a grid holds in its decimal fields are doubles: their text is made here without Qt's
    // formatting. Six decimals are rounded as Qt rounds them as long as the seventh is not a 5 (Qt rounds
    // an exact half up, the standard library to even); anything else takes the general path.
    if (value.typeId() != QMetaType::Double) {
        if (!value.isValid() || value.isNull())
            text.setAscii("", 0, decimalSeparator);
        else
            text.setGeneral(decimalFieldTextByQt(value, decimalSeparator));
        return;
    }
    const double number = *static_cast<const double *>(value.constData());
    char ascii[NumberText::Room];
    if (std::fabs(number) < 1e15 && number == std::trunc(number)) {
        const qsizetype count =
            number == 0 ? 1 : std::to_chars(ascii, ascii + sizeof ascii, qint64(number)).ptr - ascii;
        if (number == 0)
            ascii[0] = '0';
        text.setAscii(ascii, count, decimalSeparator);
        return;
    }
    if (!(std::fabs(number) < 1e15)) {
        text.setGeneral(decimalFieldTextByQt(value, decimalSeparator));
        return;
    }
    const auto seven = std::to_chars(ascii, ascii + sizeof ascii, number, std::chars_format::fixed, 7);
    if (seven.ec != std::errc() || seven.ptr[-1] == '5') {
        text.setGeneral(decimalFieldTextByQt(value, decimalSeparator));
        return;
    }
    const char *end = std::to_chars(ascii, ascii + sizeof ascii, number, std::chars_format::fixed, 6).ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    const char *begin = ascii;
    const bool negative = *begin == '-';
    if (negative)
        ++begin;
    if (end - begin == 1 && *begin == '0') {
        text.setAscii("0", 1, decimalSeparator);
        return;
    }
    // The sign stays in front of the digits it belongs to.
    text.setAscii(negative ? begin - 1 : begin, end - begin + (negative ? 1 : 0), decimalSeparator);
}

QString formatFloat(double value, QChar decimalSeparator)
{
    NumberText text;
    floatText(value, decimalSeparator, text);
    return text.view().toString();
}

QString formatDecimalField(const QVariant &value, QChar decimalSeparator)
{
    NumberText text;
    decimalFieldText(value, decimalSeparator, text);
    return value.isValid() && !value.isNull() ? text.view().toString() : QString();
}

Result<double> fieldNumberOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return *static_cast<const double *>(value.constData());
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number;
        return userNumberOfText(text);
    }
    return value.toDouble();
}

Result<double> userNumberFromText(const QString &text, const UserNumberFormat &format)
{
    // Digits with at most one decimal separator read the same in every regional format; only the
    // separator differs. A sheet's numbers are almost all of this kind, and the system locale is slow
    // to ask for each of them.
    const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
    char plain[64];
    qsizetype length = 0;
    bool simple = !digits.isEmpty() && digits.size() < qsizetype(sizeof plain) - 1 && format.decimalPoint != u'-';
    bool separatorSeen = false;
    for (qsizetype i = 0; simple && i < digits.size(); ++i) {
        const QChar ch = digits.at(i);
        if (ch >= u'0' && ch <= u'9') {
            plain[length++] = char(ch.unicode());
        } else if (ch == format.decimalPoint && !separatorSeen && i > 0 && i + 1 < digits.size()) {
            separatorSeen = true;
            plain[length++] = '.';
        } else {
            simple = false;
        }
    }
    if (!simple)
        return userNumberFromText(text, format.locale);
    double number = 0;
    std::from_chars(plain, plain + length, number);
    return text.startsWith(u'-') ? -number : number;
}

QLocale userNumberLocale()
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}

namespace
{
QString notANumberText(const QString &text)
{
    return u'\'' + text + QStringLiteral("' is not a valid floating point value");
}
} // namespace

Result<double> userNumberFromText(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double number = locale.toDouble(text, &ok);
    if (!ok)
        return Outcome::defaultError(notANumberText(text));
    return number;
}

Result<double> userNumberOfText(const QString &text)
{
    return userNumberFromText(text, userNumberLocale());
}
