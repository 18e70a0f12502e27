/*
 * Turns part rows into the platform's JSON upload items and reads the platform's replies to a
 * batch upload and to the polling of its job. PartUploadWriter's constructor finds, once, where
 * each needed field sits in the caller's field list and renders the option numbers as text.
 * writeItem and writeSheetItem then stream one object per row into a JsonWriter, both through
 * writeTexts and writeCirclePrice. The reply parsers share readEnvelopeData for the success
 * envelope and its "data" object. Each returns a Result holding the parsed values, or the default
 * error with the platform's message or the fixed one.
 */
#include "core/PartUpload.h"

#include "core/PartRow.h"
#include "core/ReplyEnvelope.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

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
    // The value is returned by reference, so it is not copied. The static gives a missing value a
    // lasting address.
    return place >= 0 && place < row.size() ? row.at(place) : missing;
}

// A text field's member: the text as the row holds it, empty when missing.
void writeTextMember(JsonWriter &out, QLatin1StringView key, const QVariant &value)
{
    out.key(key);
    // A QString is written straight from the variant's storage. A null of another type still
    // writes the key, with an empty string. Numbers and other types go through toString.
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

// The option numbers become strings here, once, so each item only copies them. An empty price
// field name skips the search and leaves that place at -1.
PartUploadWriter::PartUploadWriter(const PriceOptions &options, const QString &shopNo, const QStringList &rowFields,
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
    // indexOf gives -1 for a field the rows lack, which valueAt reads as missing. m_textPlaces
    // keeps ItemTexts' order, so writeTexts pairs place i with key i.
    for (const auto &[key, field] : ItemTexts)
        m_textPlaces << int(rowFields.indexOf(field));
}

void PartUploadWriter::writeTexts(JsonWriter &out, const PartRowValues &row) const
{
    out.member(QLatin1StringView("shopno"), m_shopNo);
    for (qsizetype i = 0; i < m_textPlaces.size(); ++i)
        writeTextMember(out, ItemTexts[i].first, valueAt(row, m_textPlaces.at(i)));
}

Outcome PartUploadWriter::writeCirclePrice(JsonWriter &out, const PartRowValues &row) const
{
    out.member(QLatin1StringView("circlepriceshowtype"), m_circlePriceShowType);
    // Without a circle price field the member is still written, as "0", so every item has the same
    // keys.
    if (m_options.circlePriceField.isEmpty()) {
        out.member(QLatin1StringView("circleprice"), u"0");
        return Outcome::goOn();
    }
    const Result<double> price = fieldNumberOf(valueAt(row, m_circlePricePlace));
    if (!price.goesOn())
        return price.outcome();
    // The row's price times the option's rate, e.g. 20 at rate 0.9 writes 18. A text that is no
    // number returns before this member is written.
    writeFloatMember(out, QLatin1StringView("circleprice"), *price * m_options.circlePriceRate, m_decimalSeparator);
    return Outcome::goOn();
}

Outcome PartUploadWriter::writeItem(JsonWriter &out, const PartRowValues &row) const
{
    // Stock is looked up once. It gives the "amount" text and, with a platform price, the
    // multiplier of "money".
    const QVariant &stock = valueAt(row, m_stockPlace);
    out.beginObject();
    writeTexts(out, row);
    out.member(QLatin1StringView("stockshowtype"), m_stockShowType);
    NumberText stockText;
    decimalFieldText(stock, m_decimalSeparator, stockText);
    writeNumberMember(out, QLatin1StringView("amount"), stockText);
    out.member(QLatin1StringView("issaling"), m_isOnSale);
    out.member(QLatin1StringView("platpriceshowtype"), m_platformPriceShowType);
    // With no platform price field, "price" and "money" are both "0", keeping the keys of a priced
    // item.
    if (m_options.platformPriceField.isEmpty()) {
        out.member(QLatin1StringView("price"), u"0");
        out.member(QLatin1StringView("money"), u"0");
    } else {
        const Result<double> priceNumber = fieldNumberOf(valueAt(row, m_platformPricePlace));
        if (!priceNumber.goesOn())
            return priceNumber.outcome();
        // E.g. price 10, rate 1.2 and stock 3 write "price" 12 and "money" 36, the rated price
        // times stock.
        const double price = *priceNumber * m_options.platformPriceRate;
        writeFloatMember(out, QLatin1StringView("price"), price, m_decimalSeparator);
        const Result<double> stockNumber = fieldNumberOf(stock);
        if (!stockNumber.goesOn())
            return stockNumber.outcome();
        writeFloatMember(out, QLatin1StringView("money"), price * *stockNumber, m_decimalSeparator);
    }
    if (Outcome written = writeCirclePrice(out, row); !written.goesOn())
        return written;
    out.endObject();
    return Outcome::goOn();
}

Outcome PartUploadWriter::writeSheetItem(JsonWriter &out, const PartRowValues &row) const
{
    // The texts and option keys are those of every source; only stock and prices differ: a sheet may leave
    // either out, and the platform is told which of them it got.
    static const QVariant hidden;
    // Stock, price text and price number are all read before the object begins, so a price that is
    // no number returns with nothing written to out.
    const QVariant &stock = valueAt(row, m_stockPlace);
    // A hidden platform price reads as the static null value, so its text is empty and the branch
    // below treats the price as absent.
    const QVariant &priceValue = m_options.platformPriceField.isEmpty() ? hidden : valueAt(row, m_platformPricePlace);
    NumberText stockText;
    decimalFieldText(stock, m_decimalSeparator, stockText);
    NumberText priceText;
    decimalFieldText(priceValue, m_decimalSeparator, priceText);
    const Result<double> priceNumber = fieldNumberOf(priceValue);
    if (!priceNumber.goesOn())
        return priceNumber.outcome();
    const double price = *priceNumber * m_options.platformPriceRate;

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
        // The stock number is needed only for "money", so it is read only when both texts are
        // present. A failure here comes after "amount" and "price" were written.
        const Result<double> stockNumber = fieldNumberOf(stock);
        if (!stockNumber.goesOn())
            return stockNumber.outcome();
        writeFloatMember(out, QLatin1StringView("money"), price * *stockNumber, m_decimalSeparator);
    }
    out.member(QLatin1StringView("flagupdatepricetype"), QStringView(flag));
    if (Outcome written = writeCirclePrice(out, row); !written.goesOn())
        return written;
    out.endObject();
    return Outcome::goOn();
}

namespace
{
// The fallback message of every refused reply, and the first line of uploadFailureText.
const QString UploadFailed = QStringLiteral("同步配件出错！");

// The failed-parts list: an array, or an empty text for none; false for anything else.
bool readFailedParts(const QJsonValue &value, std::optional<QJsonArray> &list)
{
    list.reset();
    // [] and "" both return true and leave list unset, so no failed parts has one form. A
    // non-empty text such as "x" gives false.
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
    // toLongLong accepts only a whole number: "12" reads 12, while "1.5" or "abc" sets ok to
    // false.
    count = text.isEmpty() ? 0 : text.toLongLong(&ok);
    return ok;
}

// The reply's envelope and its "data" object; false with the message when the platform did not succeed or
// the reply is broken (not JSON, or JSON of another kind than the objects expected).
bool readEnvelopeData(const QByteArray &body, QJsonObject &data, QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.trimmed(), &error);
    // object() of a document that is not an object is empty, so it lacks "success" and the check
    // below refuses it.
    const QJsonObject envelope = document.object();
    // This is set before the checks, so each broken-reply return carries the fixed message. Only
    // an envelope that reports failure replaces it with its own.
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
    // Cleared so that a true return carries no message.
    message.clear();
    return true;
}
} // namespace

QString uploadFailureText(const QString &reason)
{
    return reason.isEmpty() ? UploadFailed : UploadFailed + u'\n' + reason;
}

Result<BatchUploadResult> parseBatchUploadReply(const QByteArray &body)
{
    QJsonObject data;
    QString message;
    if (!readEnvelopeData(body, data, message))
        return Outcome::defaultError(message);
    const Outcome refused = Outcome::defaultError(UploadFailed);
    // All three keys must be present, and "result" must be the text "0". Anything else is refused
    // with the fixed message, not the platform's.
    for (const char *key : {"result", "keyno", "resultPartsInfoList"})
        if (!data.contains(QLatin1String(key)))
            return refused;
    if (jsonValueText(data.value(QLatin1String("result"))) != QLatin1String("0"))
        return refused;
    BatchUploadResult result;
    result.keyNo = jsonValueText(data.value(QLatin1String("keyno")));
    // A non-empty keyno means the job goes on at the platform, and the failed-parts list is not
    // read. An empty keyno requires a valid list.
    if (result.keyNo.isEmpty() &&
        !readFailedParts(data.value(QLatin1String("resultPartsInfoList")), result.failedParts))
        return refused;
    return result;
}

Result<UploadPoll> parseUploadPollReply(const QByteArray &body)
{
    QJsonObject data;
    QString message;
    if (!readEnvelopeData(body, data, message))
        return Outcome::defaultError(message);
    UploadPoll poll;
    // Only "resultcode" must be present. Missing counts read as 0, but a count that is not a whole
    // number refuses the whole reply.
    if (!data.contains(QLatin1String("resultcode")) || !readCount(data, QStringLiteral("execcountok"), poll.countOk) ||
        !readCount(data, QStringLiteral("execcountfail"), poll.countFail))
        return Outcome::defaultError(UploadFailed);
    poll.resultCode = jsonValueText(data.value(QLatin1String("resultcode")));
    poll.strList = data.value(QLatin1String("strlist"));
    return poll;
}

Result<std::optional<QJsonArray>> uploadPollFailedParts(const UploadPoll &poll)
{
    std::optional<QJsonArray> failedParts;
    // Any code other than "2", including the running "0", gives an empty optional and no error.
    if (poll.resultCode != QLatin1String("2"))
        return failedParts;
    if (!readFailedParts(poll.strList, failedParts))
        return Outcome::defaultError(UploadFailed);
    return failedParts;
}

QString uploadSummaryText(qint64 total, qint64 ok, qint64 fail)
{
    // Each line of the summary ends with a bare carriage return, not a newline.
    return QStringLiteral("本次上传总数：") + QString::number(total) + QStringLiteral("条，\r成功：") +
           QString::number(ok) + QStringLiteral("条，\r失败：") + QString::number(fail) + QStringLiteral("条\r");
}

bool isPartListed(const std::optional<QJsonArray> &failedParts, const QString &partNo)
{
    // No list means no part failed.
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
