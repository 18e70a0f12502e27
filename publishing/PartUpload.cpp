/*
 * Turns grid rows into the text fields of a part upload and reads the platform's JSON replies to
 * it. Numbers leave as text with the user's decimal separator: FloatToText for computed prices and
 * DecimalFieldText for the stock as stored. FieldNumber reads a field in the C locale first, then
 * in the system locale. The reply readers share one envelope check, reset their output first and
 * leave the generic failure message whenever they return false; a failed-parts list, when present,
 * names the selected rows MarkUploadedRows skips.
 */
#include "publishing/PartUpload.h"

#include "platform/vcl/Abort.h"
#include "publishing/PartRow.h"
#include "shell/ReplyEnvelope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

// Only the first character of the locale's decimal point is used; an empty one falls back to '.'.
QChar UserDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

// Writes at most 15 significant digits with no trailing zeros, plainly for exponents -5 to 14 and
// as mantissa plus 'E' exponent otherwise. For example 1234.5 gives digits 12345 and exponent 3,
// so "1234" + separator + "5"; 1200 gives digits 12 padded to "1200"; 0.00012 gives "0" +
// separator + "000" + "12"; 1e20 gives "1E20".
QString FloatToText(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Negative zero also compares equal here and gives "0" with no sign.
    if (value == 0)
        return QStringLiteral("0");
    // Round to 15 significant digits first: the digits and the exponent come from the rounded value.
    const QString scientific = QString::number(std::fabs(value), 'e', 14); // d.ddddddddddddddde+XX
    const qsizetype ePos = scientific.indexOf(u'e');
    QString digits = scientific.left(ePos).remove(u'.');
    const int exponent = scientific.mid(ePos + 1).toInt();
    // At least one digit always stays, so the mantissa is never empty.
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

// A double or float goes through six fixed decimals, other types through their trimmed text; then
// trailing fractional zeros and a bare point are dropped. For example 2.5 gives "2.500000", then
// "2.5", and "2,5" with ',' as separator. Null gives an empty text, but an empty string gives "0".
QString DecimalFieldText(const QVariant &value, QChar decimalSeparator)
{
    if (!value.isValid() || value.isNull())
        return {};
    QString text;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: text = QString::number(value.toDouble(), 'f', 6); break;
    default: text = value.toString().trimmed();
    }
    // Zeros are stripped only after a point, so "100" keeps its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    // ".5" becomes "0.5", and "-.5" the same way becomes "-0.5".
    if (text.startsWith(u'.'))
        text.prepend(u'0');
    // Zero ends unsigned: "-0.000" is cut to "-0", then to "0".
    if (text.isEmpty() || text == QLatin1String("0"))
        return QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + text.replace(u'.', decimalSeparator);
}

// Null, invalid and blank text read as 0. Text is tried in the C locale first, so "1.5" always
// reads, while "1,5" needs a locale with ',' as decimal point; text neither way reads throws from
// StrToFloatUser.
double FieldNumber(const QVariant &value)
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
        return StrToFloatUser(text);
    }
    return value.toDouble();
}

// Group separators are rejected, so "1,234" fails where ',' groups digits; failure throws an
// Exception naming the text.
double StrToFloatUser(const QString &text)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = locale.toDouble(text, &ok);
    if (!ok)
        throw Exception(u'\'' + text + QStringLiteral("' is not a valid floating point value"));
    return number;
}

namespace
{
QString RowText(const TGridRecord &row, const char *field)
{
    const QVariant value = row.value(QLatin1String(field));
    return value.isNull() ? QString() : value.toString();
}
} // namespace

// Prices are the option-named fields times their rates, and money is the platform price times the
// stock; an option with no field leaves its price, and for the platform price also money, at "0".
// For example price 10, rate 1.5 and stock 3 give "15" and "45". A field FieldNumber cannot read
// throws, and no item is made.
TJsonStringItem PartUploadItem(const TGridRecord &row, const TUploadOptions &options, const QString &shopNo,
                               QChar decimalSeparator)
{
    const auto text = [&row](const char *field) { return RowText(row, field); };
    const QVariant stock = row.value(QStringLiteral("StockAmount"));
    QString price = QStringLiteral("0");
    QString money = QStringLiteral("0");
    if (!options.PlatPriceField.isEmpty()) {
        const double platPrice = FieldNumber(row.value(options.PlatPriceField)) * options.PlatPriceRate;
        price = FloatToText(platPrice, decimalSeparator);
        money = FloatToText(platPrice * FieldNumber(stock), decimalSeparator);
    }
    QString circlePrice = QStringLiteral("0");
    if (!options.CirclePriceField.isEmpty())
        circlePrice = FloatToText(FieldNumber(row.value(options.CirclePriceField)) * options.CirclePriceRate,
                                  decimalSeparator);
    return {
        {QStringLiteral("shopno"), shopNo},
        {QStringLiteral("partno"), text("PartNo")},
        {QStringLiteral("partname"), text("PartName")},
        {QStringLiteral("partnum"), text("PartNum")},
        {QStringLiteral("partuniversalnum"), text("PartUniversalNum")},
        {QStringLiteral("oeno"), text("OENo")},
        {QStringLiteral("partspec"), text("PartSpec")},
        {QStringLiteral("modename"), text("ModeName")},
        {QStringLiteral("partuniversalmode"), text("PartUniversalMode")},
        {QStringLiteral("brand"), text("Brand")},
        {QStringLiteral("area"), text("Area")},
        {QStringLiteral("make"), text("Make")},
        {QStringLiteral("standard"), text("Standard")},
        {QStringLiteral("unit"), text("Unit")},
        {QStringLiteral("stockshowtype"), QString::number(options.StockShowType)},
        {QStringLiteral("amount"), DecimalFieldText(stock, decimalSeparator)},
        {QStringLiteral("issaling"), QString::number(options.IsSaling)},
        {QStringLiteral("platpriceshowtype"), QString::number(options.PlatPriceShowType)},
        {QStringLiteral("price"), price},
        {QStringLiteral("money"), money},
        {QStringLiteral("circlepriceshowtype"), QString::number(options.CirclePriceShowType)},
        {QStringLiteral("circleprice"), circlePrice},
    };
}

QList<TGridRecord> SelectedRecords(const TDBGridEh *grid)
{
    QList<TGridRecord> records;
    for (int row : grid->SelectedRows())
        records.append(grid->Rows().at(row));
    return records;
}

namespace
{
const QString UploadFailed = QStringLiteral("同步配件出错！");

// The failed-parts list: an array, or an empty text for none; false for anything else.
bool ReadFailedParts(const QJsonValue &value, std::optional<QJsonArray> &list)
{
    list.reset();
    if (value.isArray()) {
        const QJsonArray entries = value.toArray();
        // An empty array leaves no list, the same as none failed: IsPartListed then names no part.
        if (!entries.isEmpty())
            list = entries;
        return true;
    }
    return JsonValueText(value).isEmpty();
}

// A count as the platform reports it: absent or empty is 0. Wide enough that no count the platform can write
// overflows, and false for text that is no whole number at all.
bool ReadCount(const QJsonObject &data, const QString &key, qint64 &count)
{
    const QString text = JsonValueText(data.value(key));
    bool ok = true;
    count = text.isEmpty() ? 0 : text.toLongLong(&ok);
    return ok;
}

// The reply's envelope and its "data" object; false with the message when the platform did not succeed or
// the reply is broken (not JSON, or JSON of another kind than the objects expected).
bool ReadEnvelopeData(const QByteArray &body, QJsonObject &data, QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.trimmed(), &error);
    const QJsonObject envelope = document.object();
    // Set before any check so every early false carries it; a parse error, a non-object or a
    // missing "success" key all count as broken.
    message = UploadFailed;
    if (error.error != QJsonParseError::NoError || !document.isObject() || !envelope.contains(QLatin1String("success")))
        return false;
    if (!IsEnvelopeSuccess(envelope)) {
        message = EnvelopeMessageOr(envelope, UploadFailed);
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

QString UploadFailureText(const QString &reason)
{
    return reason.isEmpty() ? UploadFailed : UploadFailed + u'\n' + reason;
}

// Accepts only result "0" with all three keys present. A non-empty keyno is kept and the
// failed-parts list is then not read, so FailedParts stays empty from the reset; with an empty
// keyno the list must read or the reply fails.
bool ParseBatchUploadReply(const QByteArray &body, TBatchUploadResult &result, QString &message)
{
    result = {};
    QJsonObject data;
    if (!ReadEnvelopeData(body, data, message))
        return false;
    message = UploadFailed;
    for (const char *key : {"result", "keyno", "resultPartsInfoList"})
        if (!data.contains(QLatin1String(key)))
            return false;
    if (JsonValueText(data.value(QLatin1String("result"))) != QLatin1String("0"))
        return false;
    result.KeyNo = JsonValueText(data.value(QLatin1String("keyno")));
    if (result.KeyNo.isEmpty() &&
        !ReadFailedParts(data.value(QLatin1String("resultPartsInfoList")), result.FailedParts))
        return false;
    message.clear();
    return true;
}

// The resultcode must be present and both counts whole numbers or absent; strlist is kept unread
// for UploadPollFailedParts.
bool ParseUploadPollReply(const QByteArray &body, TUploadPoll &poll, QString &message)
{
    poll = {};
    QJsonObject data;
    if (!ReadEnvelopeData(body, data, message))
        return false;
    message = UploadFailed;
    if (!data.contains(QLatin1String("resultcode")) || !ReadCount(data, QStringLiteral("execcountok"), poll.CountOk) ||
        !ReadCount(data, QStringLiteral("execcountfail"), poll.CountFail))
        return false;
    poll.ResultCode = JsonValueText(data.value(QLatin1String("resultcode")));
    poll.StrList = data.value(QLatin1String("strlist"));
    message.clear();
    return true;
}

// Only result code "2" carries a list: other codes return true with none, and "2" with an
// unreadable list returns false.
bool UploadPollFailedParts(const TUploadPoll &poll, std::optional<QJsonArray> &failedParts)
{
    failedParts.reset();
    if (poll.ResultCode != QLatin1String("2"))
        return true;
    return ReadFailedParts(poll.StrList, failedParts);
}

QString UploadSummaryText(qint64 total, qint64 ok, qint64 fail)
{
    return QStringLiteral("本次上传总数：") + QString::number(total) + QStringLiteral("条，\r成功：") +
           QString::number(ok) + QStringLiteral("条，\r失败：") + QString::number(fail) + QStringLiteral("条\r");
}

// Compares each entry's partno text exactly; no list names no part.
bool IsPartListed(const std::optional<QJsonArray> &failedParts, const QString &partNo)
{
    if (!failedParts)
        return false;
    for (const QJsonValue &entry : *failedParts) {
        // Entries that are not objects with a part number name no row.
        const QJsonObject part = entry.toObject();
        if (part.contains(QLatin1String("partno")) && JsonValueText(part.value(QLatin1String("partno"))) == partNo)
            return true;
    }
    return false;
}

// Works in selection order: the grid gets state syncType + 1 and its description, then writeState
// stores it. The description is that of state 1 for syncType 0 and of state 2 otherwise, so
// syncType 2 gives state 3 described as 2.
void MarkUploadedRows(TDBGridEh *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                      const std::function<void(const QString &partNo, int state)> &writeState)
{
    const int state = syncType + 1;
    const QString stateText = QelSyncStateText(syncType != 0 ? 2 : 1);
    for (int row : grid->SelectedRows()) {
        const QString partNo = RowText(grid->Rows().at(row), "PartNo");
        if (IsPartListed(failedParts, partNo))
            continue;
        grid->SetFieldValue(row, QStringLiteral("QelSyncState"), state);
        grid->SetFieldValue(row, QStringLiteral("QelSyncStateDesc"), stateText);
        writeState(partNo, state);
    }
}
