/*
 * Builds the data exchanged with the online parts service. AutoSyncPart is the shape that both
 * sources fill: an ERP database record or a row of an online parts page. AutoSyncItem turns a part
 * into name/value text pairs using the options' shop, display types and price rates. The multipart
 * forms either post a sync batch or request one page of 500 parts, and ParseOnlinePartsPage reads
 * the reply to such a request. Malformed input throws Exception instead of yielding partial data.
 */
#include "core/AutoPublishItems.h"

#include "core/ErpPartsQueries.h"
#include "core/ReplyEnvelope.h"
#include "core/SearchPaging.h"
#include "platform/base/Abort.h"
#include "platform/net/MultipartForm.h"

#include <QJsonDocument>

namespace
{
// Charset and transfer encoding given to the text fields of the sync form and to the state field
// of the page request.
const QString Utf8 = QStringLiteral("UTF-8");
const QString EightBit = QStringLiteral("8bit");

// A number the online service sent as JSON number or as text; empty text counts as 0.
double OnlineNumber(const QJsonValue &value)
{
    // Both 12.5 and "12.5" give 12.5. Any other JSON type, such as null or a bool, throws.
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return value.toString().isEmpty() ? 0 : StrToFloatUser(value.toString());
    throw Exception(QStringLiteral("Invalid number in the parts page"));
}

QString OnlineText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Numbers become their shortest text: 3 gives "3" and 2.50 gives "2.5".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    throw Exception(QStringLiteral("Invalid text in the parts page"));
}

QJsonValue Member(const QJsonObject &object, const QString &key)
{
    // Unlike QJsonObject::value, which returns Undefined for a missing key, this throws and names
    // the field.
    if (!object.contains(key))
        throw Exception(QStringLiteral("Field '%1' not found").arg(key));
    return object.value(key);
}
} // namespace

JsonStringItem AutoSyncItem(const AutoSyncOptions &options, const AutoSyncPart &part, bool withIsOnSale,
                            QChar decimalSeparator)
{
    // Prices are computed only when a platform price field is configured. Otherwise both price and
    // money are sent as "0".
    const bool platformPrice = !options.PlatformPriceField.isEmpty();
    // For example, a PlatformPrice of 10 with rate 1.2 gives a price of 12, and with 5 in stock
    // the money field is 60.
    const double price = platformPrice ? part.PlatformPrice * options.PlatformPriceRate : 0;
    JsonStringItem item{{QStringLiteral("shopno"), options.ShopNo},
                        {QStringLiteral("partno"), part.PartNo},
                        {QStringLiteral("stockshowtype"), QString::number(options.StockShowType)},
                        {QStringLiteral("amount"), part.AmountText}};
    // The item is an ordered list, so issaling, when present, sits right after amount and before
    // the price fields.
    if (withIsOnSale)
        item.append({QStringLiteral("issaling"), QStringLiteral("-1")});
    item.append({QStringLiteral("platpriceshowtype"), QString::number(options.PlatformPriceShowType)});
    item.append({QStringLiteral("price"), platformPrice ? FloatToText(price, decimalSeparator) : QStringLiteral("0")});
    item.append({QStringLiteral("money"),
                 platformPrice ? FloatToText(price * part.Stock, decimalSeparator) : QStringLiteral("0")});
    item.append({QStringLiteral("circlepriceshowtype"), QString::number(options.CirclePriceShowType)});
    item.append({QStringLiteral("circleprice"),
                 options.CirclePriceField.isEmpty()
                     ? QStringLiteral("0")
                     : FloatToText(part.CirclePrice * options.CirclePriceRate, decimalSeparator)});
    return item;
}

AutoSyncPart AutoSyncPartOfRecord(const QSqlRecord &row, const AutoSyncOptions &options)
{
    AutoSyncPart part;
    part.PartNo = ErpValueText(ErpColumnValue(row, QStringLiteral("PartNo")));
    const QVariant stock = ErpColumnValue(row, QStringLiteral("StockAmount"));
    // The stock value serves twice: as text for the amount field and as a number for the money
    // total.
    part.AmountText = ErpValueText(stock);
    part.Stock = FieldNumber(stock);
    if (!options.PlatformPriceField.isEmpty())
        part.PlatformPrice = FieldNumber(ErpColumnValue(row, options.PlatformPriceField));
    if (!options.CirclePriceField.isEmpty())
        part.CirclePrice = FieldNumber(ErpColumnValue(row, options.CirclePriceField));
    return part;
}

AutoSyncPart AutoSyncPartOfOnlineRow(const QJsonValue &row, const AutoSyncOptions &options)
{
    if (!row.isObject())
        throw Exception(QStringLiteral("Invalid row in the parts page"));
    const QJsonObject object = row.toObject();
    AutoSyncPart part;
    part.PartNo = OnlineText(Member(object, QStringLiteral("partno")));
    const QJsonValue stock = Member(object, QStringLiteral("stockamount"));
    part.AmountText = OnlineText(stock);
    part.Stock = OnlineNumber(stock);
    const QJsonValue prices = Member(object, QStringLiteral("partsInfoExpandPrice"));
    if (!prices.isObject())
        throw Exception(QStringLiteral("Invalid price list in the parts page"));
    if (!options.PlatformPriceField.isEmpty())
        part.PlatformPrice = OnlineNumber(Member(prices.toObject(), options.PlatformPriceField.toLower()));
    if (!options.CirclePriceField.isEmpty())
        part.CirclePrice = OnlineNumber(Member(prices.toObject(), options.CirclePriceField.toLower()));
    return part;
}

std::unique_ptr<MultipartForm> AutoSyncForm(const QString &userName, const QString &data)
{
    auto form = std::make_unique<MultipartForm>();
    form->AddFormField(QStringLiteral("operator"), userName, Utf8, EightBit);
    form->AddFormField(QStringLiteral("data"), data, Utf8, EightBit);
    return form;
}

std::unique_ptr<MultipartForm> OnlinePartsPageForm(const QString &stockNo, const QString &compNo, int page)
{
    auto form = std::make_unique<MultipartForm>();
    form->AddFormField(QStringLiteral("qelsyncstate"), QStringLiteral("4"), Utf8, EightBit);
    // These two fields use AddFormField's default charset and encoding.
    form->AddFormField(QStringLiteral("stockno"), stockNo);
    form->AddFormField(QStringLiteral("compno"), compNo);
    // Pages are 1-based and hold 500 rows: page 1 starts at 0 and page 3 at 1000. The qint64 cast
    // keeps large page numbers from overflowing int.
    form->AddFormField(QStringLiteral("start"), QString::number(qint64(page - 1) * 500));
    form->AddFormField(QStringLiteral("limit"), QStringLiteral("500"));
    return form;
}

OnlinePartsPage ParseOnlinePartsPage(const QByteArray &body, bool readTotal)
{
    // Surrounding whitespace is trimmed before parsing. Unparsable text yields a non-object
    // document, which the check below rejects.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(body).trimmed().toUtf8());
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.contains(QLatin1String("success")) || !reply.contains(QLatin1String("root")))
        throw Exception(QStringLiteral("在线ERP服务的回复无法识别"));
    // Only a JSON true passes; the string "true" or the number 1 is treated as failure and the
    // service's message is reported.
    if (reply.value(QLatin1String("success")) != QJsonValue(true))
        throw Exception(QStringLiteral("在线ERP服务未返回数据：") +
                        EnvelopeMessageOr(reply, QStringLiteral("未说明原因")));
    OnlinePartsPage page;
    if (readTotal) {
        // Read by its text, like every value of the service: 501 and "501" are the same total.
        page.Total = StrToInt(JsonValueText(Member(reply, QStringLiteral("total"))));
    }
    const QJsonValue root = reply.value(QLatin1String("root"));
    // A root that is present but not an array is rejected the same way as an unrecognised reply.
    if (!root.isArray())
        throw Exception(QStringLiteral("在线ERP服务的回复无法识别"));
    page.Rows = root.toArray();
    return page;
}
