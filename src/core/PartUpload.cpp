#include "core/PartUpload.h"

#include "core/PartRow.h"
#include "core/ReplyEnvelope.h"
#include "platform/base/Abort.h"

#include <QJsonDocument>
#include <QJsonObject>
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

// A number's text, made in a buffer of its own: the values of a large upload need no heap.
class NumberText
{
  public:
    QStringView view() const { return m_general.isNull() ? QStringView(m_digits, m_size) : QStringView(m_general); }
    bool isEmpty() const { return view().isEmpty(); }

    // The text of the ASCII characters, the decimal point given as the separator.
    void setAscii(const char *text, qsizetype count, QChar decimalSeparator)
    {
        for (qsizetype i = 0; i < count; ++i)
            m_digits[i] = text[i] == '.' ? decimalSeparator.unicode() : char16_t(text[i]);
        m_size = count;
    }
    void setGeneral(QString text) { m_general = text.isNull() ? QStringLiteral("") : std::move(text); }

    static constexpr qsizetype Room = 48;

  private:
    char16_t m_digits[Room];
    qsizetype m_size = 0;
    QString m_general; // a text that the general path made
};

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
    // The 15 significant digits from the standard library, which rounds an exact half to even where Qt
    // rounds it up: a value whose sixteenth digit is a 5 takes Qt's way.
    char wide[40];
    const auto wideEnd = std::to_chars(wide, wide + sizeof wide, std::fabs(value), std::chars_format::scientific, 15);
    if (wideEnd.ec != std::errc() || wide[16] == '5')
        return 0;
    char scientific[40];
    const auto end =
        std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value), std::chars_format::scientific, 14);
    if (end.ec != std::errc())
        return 0;
    // d.ddddddddddddddde+XX
    const char *ePos = std::find(scientific, end.ptr, 'e');
    char digits[20];
    int count = 0;
    for (const char *at = scientific; at != ePos && count < int(sizeof digits); ++at)
        if (*at != '.')
            digits[count++] = *at;
    int exponent = 0;
    std::from_chars(ePos + 1 + (ePos[1] == '+' ? 1 : 0), end.ptr, exponent);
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

void floatText(double value, QChar decimalSeparator, NumberText &text)
{
    char ascii[32];
    const qsizetype count = floatAscii(value, ascii);
    if (count > 0)
        text.setAscii(ascii, count, decimalSeparator);
    else
        text.setGeneral(floatToTextByQt(value, decimalSeparator));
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
} // namespace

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

double fieldNumber(const QVariant &value)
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
        return userNumberFromText(text);
    }
    return value.toDouble();
}

double userNumberFromText(const QString &text, const UserNumberFormat &format)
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

double userNumberFromText(const QString &text)
{
    return userNumberFromText(text, userNumberLocale());
}

double userNumberFromText(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double number = locale.toDouble(text, &ok);
    if (!ok)
        throw Exception(u'\'' + text + QStringLiteral("' is not a valid floating point value"));
    return number;
}

QString rowText(const PartRowValues &row, const QString &field)
{
    const QVariant value = partRowFieldValue(row, field);
    return value.isNull() ? QString() : value.toString();
}

namespace
{
// The texts of an upload item: its keys in the platform's order and the part-row fields they carry.
const std::pair<QLatin1StringView, QLatin1StringView> ItemTexts[] = {
    {QLatin1StringView("partno"), QLatin1StringView("PartNo")},
    {QLatin1StringView("partname"), QLatin1StringView("PartName")},
    {QLatin1StringView("partnum"), QLatin1StringView("PartNum")},
    {QLatin1StringView("partuniversalnum"), QLatin1StringView("PartUniversalNum")},
    {QLatin1StringView("oeno"), QLatin1StringView("OENo")},
    {QLatin1StringView("partspec"), QLatin1StringView("PartSpec")},
    {QLatin1StringView("modename"), QLatin1StringView("ModeName")},
    {QLatin1StringView("partuniversalmode"), QLatin1StringView("PartUniversalMode")},
    {QLatin1StringView("brand"), QLatin1StringView("Brand")},
    {QLatin1StringView("area"), QLatin1StringView("Area")},
    {QLatin1StringView("make"), QLatin1StringView("Make")},
    {QLatin1StringView("standard"), QLatin1StringView("Standard")},
    {QLatin1StringView("unit"), QLatin1StringView("Unit")},
};

// The value at a place of a row; missing for a place the rows lack (-1) or a row shorter than its fields.
const QVariant &valueAt(const PartRowValues &row, int place)
{
    static const QVariant missing;
    return place >= 0 && place < row.size() ? row.at(place) : missing;
}

// A text field's member: the text as the row holds it, empty when missing.
void writeTextMember(JsonWriter &out, QLatin1StringView key, const QVariant &value)
{
    out.key(key);
    if (value.typeId() == QMetaType::QString)
        out.string(*static_cast<const QString *>(value.constData()));
    else if (value.isNull())
        out.string(QStringView());
    else
        out.string(value.toString());
}

void writeNumberMember(JsonWriter &out, QLatin1StringView key, const NumberText &text)
{
    out.key(key);
    out.string(text.view());
}

void writeFloatMember(JsonWriter &out, QLatin1StringView key, double value, QChar decimalSeparator)
{
    NumberText text;
    floatText(value, decimalSeparator, text);
    writeNumberMember(out, key, text);
}
} // namespace

PartUploadWriter::PartUploadWriter(const UploadOptions &options, const QString &shopNo, const QStringList &rowFields,
                                   QChar decimalSeparator)
    : m_options(options), m_shopNo(shopNo), m_decimalSeparator(decimalSeparator),
      m_stockPlace(int(rowFields.indexOf(QStringLiteral("StockAmount")))),
      m_platformPricePlace(options.platformPriceField.isEmpty() ? -1
                                                                : int(rowFields.indexOf(options.platformPriceField))),
      m_circlePricePlace(options.circlePriceField.isEmpty() ? -1 : int(rowFields.indexOf(options.circlePriceField))),
      m_stockShowType(QString::number(options.stockShowType)), m_isOnSale(QString::number(options.isOnSale)),
      m_platformPriceShowType(QString::number(options.platformPriceShowType)),
      m_circlePriceShowType(QString::number(options.circlePriceShowType))
{
    for (const auto &[key, field] : ItemTexts)
        m_textPlaces << int(rowFields.indexOf(field));
}

void PartUploadWriter::writeTexts(JsonWriter &out, const PartRowValues &row) const
{
    out.member(QLatin1StringView("shopno"), m_shopNo);
    for (qsizetype i = 0; i < m_textPlaces.size(); ++i)
        writeTextMember(out, ItemTexts[i].first, valueAt(row, m_textPlaces.at(i)));
}

void PartUploadWriter::writeCirclePrice(JsonWriter &out, const PartRowValues &row) const
{
    out.member(QLatin1StringView("circlepriceshowtype"), m_circlePriceShowType);
    if (m_options.circlePriceField.isEmpty())
        out.member(QLatin1StringView("circleprice"), u"0");
    else
        writeFloatMember(out, QLatin1StringView("circleprice"),
                         fieldNumber(valueAt(row, m_circlePricePlace)) * m_options.circlePriceRate, m_decimalSeparator);
}

void PartUploadWriter::writeItem(JsonWriter &out, const PartRowValues &row) const
{
    const QVariant &stock = valueAt(row, m_stockPlace);
    out.beginObject();
    writeTexts(out, row);
    out.member(QLatin1StringView("stockshowtype"), m_stockShowType);
    NumberText stockText;
    decimalFieldText(stock, m_decimalSeparator, stockText);
    writeNumberMember(out, QLatin1StringView("amount"), stockText);
    out.member(QLatin1StringView("issaling"), m_isOnSale);
    out.member(QLatin1StringView("platpriceshowtype"), m_platformPriceShowType);
    if (m_options.platformPriceField.isEmpty()) {
        out.member(QLatin1StringView("price"), u"0");
        out.member(QLatin1StringView("money"), u"0");
    } else {
        const double price = fieldNumber(valueAt(row, m_platformPricePlace)) * m_options.platformPriceRate;
        writeFloatMember(out, QLatin1StringView("price"), price, m_decimalSeparator);
        writeFloatMember(out, QLatin1StringView("money"), price * fieldNumber(stock), m_decimalSeparator);
    }
    writeCirclePrice(out, row);
    out.endObject();
}

void PartUploadWriter::writeSheetItem(JsonWriter &out, const PartRowValues &row) const
{
    // The texts and option keys are those of every source; only stock and prices differ: a sheet may leave
    // either out, and the platform is told which of them it got.
    static const QVariant hidden;
    const QVariant &stock = valueAt(row, m_stockPlace);
    const QVariant &priceValue = m_options.platformPriceField.isEmpty() ? hidden : valueAt(row, m_platformPricePlace);
    NumberText stockText;
    decimalFieldText(stock, m_decimalSeparator, stockText);
    NumberText priceText;
    decimalFieldText(priceValue, m_decimalSeparator, priceText);
    const double price = fieldNumber(priceValue) * m_options.platformPriceRate;

    out.beginObject();
    writeTexts(out, row);
    out.member(QLatin1StringView("stockshowtype"), m_stockShowType);
    out.member(QLatin1StringView("issaling"), m_isOnSale);
    out.member(QLatin1StringView("platpriceshowtype"), m_platformPriceShowType);
    const char16_t *flag = u"0";
    if (stockText.isEmpty() && priceText.isEmpty()) {
        flag = u"-1";
    } else if (priceText.isEmpty()) {
        writeNumberMember(out, QLatin1StringView("amount"), stockText);
        flag = u"2";
    } else if (stockText.isEmpty()) {
        writeFloatMember(out, QLatin1StringView("price"), price, m_decimalSeparator);
        flag = u"1";
    } else {
        writeNumberMember(out, QLatin1StringView("amount"), stockText);
        writeFloatMember(out, QLatin1StringView("price"), price, m_decimalSeparator);
        writeFloatMember(out, QLatin1StringView("money"), price * fieldNumber(stock), m_decimalSeparator);
    }
    out.member(QLatin1StringView("flagupdatepricetype"), QStringView(flag));
    writeCirclePrice(out, row);
    out.endObject();
}

namespace
{
const QString UploadFailed = QStringLiteral("同步配件出错！");

// The failed-parts list: an array, or an empty text for none; false for anything else.
bool readFailedParts(const QJsonValue &value, std::optional<QJsonArray> &list)
{
    list.reset();
    if (value.isArray()) {
        const QJsonArray entries = value.toArray();
        if (!entries.isEmpty())
            list = entries;
        return true;
    }
    return jsonValueText(value).isEmpty();
}

// A count as the platform reports it: absent or empty is 0. Wide enough that no count the platform can write
// overflows, and false for text that is no whole number at all.
bool readCount(const QJsonObject &data, const QString &key, qint64 &count)
{
    const QString text = jsonValueText(data.value(key));
    bool ok = true;
    count = text.isEmpty() ? 0 : text.toLongLong(&ok);
    return ok;
}

// The reply's envelope and its "data" object; false with the message when the platform did not succeed or
// the reply is broken (not JSON, or JSON of another kind than the objects expected).
bool readEnvelopeData(const QByteArray &body, QJsonObject &data, QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.trimmed(), &error);
    const QJsonObject envelope = document.object();
    message = UploadFailed;
    if (error.error != QJsonParseError::NoError || !document.isObject() || !envelope.contains(QLatin1String("success")))
        return false;
    if (!isEnvelopeSuccess(envelope)) {
        message = envelopeMessageOr(envelope, UploadFailed);
        return false;
    }
    const QJsonValue dataValue = envelope.value(QLatin1String("data"));
    if (!dataValue.isObject())
        return false;
    data = dataValue.toObject();
    message.clear();
    return true;
}
} // namespace

QString uploadFailureText(const QString &reason)
{
    return reason.isEmpty() ? UploadFailed : UploadFailed + u'\n' + reason;
}

bool parseBatchUploadReply(const QByteArray &body, BatchUploadResult &result, QString &message)
{
    result = {};
    QJsonObject data;
    if (!readEnvelopeData(body, data, message))
        return false;
    message = UploadFailed;
    for (const char *key : {"result", "keyno", "resultPartsInfoList"})
        if (!data.contains(QLatin1String(key)))
            return false;
    if (jsonValueText(data.value(QLatin1String("result"))) != QLatin1String("0"))
        return false;
    result.keyNo = jsonValueText(data.value(QLatin1String("keyno")));
    if (result.keyNo.isEmpty() &&
        !readFailedParts(data.value(QLatin1String("resultPartsInfoList")), result.failedParts))
        return false;
    message.clear();
    return true;
}

bool parseUploadPollReply(const QByteArray &body, UploadPoll &poll, QString &message)
{
    poll = {};
    QJsonObject data;
    if (!readEnvelopeData(body, data, message))
        return false;
    message = UploadFailed;
    if (!data.contains(QLatin1String("resultcode")) || !readCount(data, QStringLiteral("execcountok"), poll.countOk) ||
        !readCount(data, QStringLiteral("execcountfail"), poll.countFail))
        return false;
    poll.resultCode = jsonValueText(data.value(QLatin1String("resultcode")));
    poll.strList = data.value(QLatin1String("strlist"));
    message.clear();
    return true;
}

bool uploadPollFailedParts(const UploadPoll &poll, std::optional<QJsonArray> &failedParts)
{
    failedParts.reset();
    if (poll.resultCode != QLatin1String("2"))
        return true;
    return readFailedParts(poll.strList, failedParts);
}

QString uploadSummaryText(qint64 total, qint64 ok, qint64 fail)
{
    return QStringLiteral("本次上传总数：") + QString::number(total) + QStringLiteral("条，\r成功：") +
           QString::number(ok) + QStringLiteral("条，\r失败：") + QString::number(fail) + QStringLiteral("条\r");
}

bool isPartListed(const std::optional<QJsonArray> &failedParts, const QString &partNo)
{
    if (!failedParts)
        return false;
    for (const QJsonValue &entry : *failedParts) {
        // Entries that are not objects with a part number name no row.
        const QJsonObject part = entry.toObject();
        if (part.contains(QLatin1String("partno")) && jsonValueText(part.value(QLatin1String("partno"))) == partNo)
            return true;
    }
    return false;
}
