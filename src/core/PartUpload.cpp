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

} // namespace

QString formatFloat(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // Whole numbers of up to 15 digits are their own digits.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // The 15 significant digits from the standard library, which rounds an exact half to even where Qt
    // rounds it up: a value whose sixteenth digit is a 5 takes Qt's way.
    char wide[40];
    const auto wideEnd = std::to_chars(wide, wide + sizeof wide, std::fabs(value), std::chars_format::scientific, 15);
    if (wideEnd.ec != std::errc() || wide[16] == '5')
        return floatToTextByQt(value, decimalSeparator);
    char scientific[40];
    const auto end =
        std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value), std::chars_format::scientific, 14);
    if (end.ec != std::errc())
        return floatToTextByQt(value, decimalSeparator);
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

    QString out;
    out.reserve(24);
    if (value < 0)
        out += u'-';
    if (exponent >= 15 || exponent < -5) {
        out += QLatin1Char(digits[0]);
        if (count > 1)
            out += decimalSeparator + QLatin1String(digits + 1, count - 1);
        out += u'E' + QString::number(exponent);
    } else if (exponent >= 0) {
        const int integerCount = exponent + 1;
        out += QLatin1String(digits, std::min(count, integerCount));
        for (int i = count; i < integerCount; ++i)
            out += u'0';
        if (count > integerCount)
            out += decimalSeparator + QLatin1String(digits + integerCount, count - integerCount);
    } else {
        out += u'0' + QString(decimalSeparator) + QString(-exponent - 1, u'0') + QLatin1String(digits, count);
    }
    return out;
}

QString formatDecimalField(const QVariant &value, QChar decimalSeparator)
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

double fieldNumber(const QVariant &value)
{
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

JsonStringItem partUploadItem(const PartRowValues &row, const UploadOptions &options, const QString &shopNo,
                              QChar decimalSeparator)
{
    const auto text = [&row](const QString &field) { return rowText(row, field); };
    const QVariant stock = partRowFieldValue(row, QStringLiteral("StockAmount"));
    QString price = QStringLiteral("0");
    QString money = QStringLiteral("0");
    if (!options.platformPriceField.isEmpty()) {
        const double platformPrice =
            fieldNumber(partRowFieldValue(row, options.platformPriceField)) * options.platformPriceRate;
        price = formatFloat(platformPrice, decimalSeparator);
        money = formatFloat(platformPrice * fieldNumber(stock), decimalSeparator);
    }
    QString circlePrice = QStringLiteral("0");
    if (!options.circlePriceField.isEmpty())
        circlePrice = formatFloat(
            fieldNumber(partRowFieldValue(row, options.circlePriceField)) * options.circlePriceRate, decimalSeparator);
    return {
        {QStringLiteral("shopno"), shopNo},
        {QStringLiteral("partno"), text(QStringLiteral("PartNo"))},
        {QStringLiteral("partname"), text(QStringLiteral("PartName"))},
        {QStringLiteral("partnum"), text(QStringLiteral("PartNum"))},
        {QStringLiteral("partuniversalnum"), text(QStringLiteral("PartUniversalNum"))},
        {QStringLiteral("oeno"), text(QStringLiteral("OENo"))},
        {QStringLiteral("partspec"), text(QStringLiteral("PartSpec"))},
        {QStringLiteral("modename"), text(QStringLiteral("ModeName"))},
        {QStringLiteral("partuniversalmode"), text(QStringLiteral("PartUniversalMode"))},
        {QStringLiteral("brand"), text(QStringLiteral("Brand"))},
        {QStringLiteral("area"), text(QStringLiteral("Area"))},
        {QStringLiteral("make"), text(QStringLiteral("Make"))},
        {QStringLiteral("standard"), text(QStringLiteral("Standard"))},
        {QStringLiteral("unit"), text(QStringLiteral("Unit"))},
        {QStringLiteral("stockshowtype"), QString::number(options.stockShowType)},
        {QStringLiteral("amount"), formatDecimalField(stock, decimalSeparator)},
        {QStringLiteral("issaling"), QString::number(options.isOnSale)},
        {QStringLiteral("platpriceshowtype"), QString::number(options.platformPriceShowType)},
        {QStringLiteral("price"), price},
        {QStringLiteral("money"), money},
        {QStringLiteral("circlepriceshowtype"), QString::number(options.circlePriceShowType)},
        {QStringLiteral("circleprice"), circlePrice},
    };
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
