/*
 * Builds the automatic publishing requests and reads their inputs. A part comes either from a row
 * of the ERP statement (autoSyncPartOfRecord) or from a row of an online service page
 * (autoSyncPartOfOnlineRow). Either way it becomes an AutoSyncPart, which autoSyncItem turns into
 * the platform's key/value item. Every reader returns a Result and stops at the first value it
 * cannot read, passing that outcome up unchanged. The multipart builders make the batch upload
 * request and the online page request, and parseOnlinePartsPage checks a page reply before handing
 * its rows to the row reader.
 */
#include "core/AutoPublishItems.h"

#include "core/ErpPartsQueries.h"
#include "core/ReplyEnvelope.h"
#include "core/SearchPaging.h"
#include "platform/net/MultipartForm.h"

#include <QJsonDocument>

namespace
{
const QString Utf8 = QStringLiteral("UTF-8");
const QString EightBit = QStringLiteral("8bit");

// The reasons a value of a parts page cannot be read; the publishing worker skips the row with it.
Outcome unreadable(const QString &reason)
{
    return Outcome::defaultError(reason);
}

// A number the online service sent as JSON number or as text; empty text counts as 0.
Result<double> onlineNumber(const QJsonValue &value)
{
    // A string goes through userNumberOfText, while booleans, null, objects and arrays stop with
    // the error.
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return value.toString().isEmpty() ? Result<double>(0.0) : userNumberOfText(value.toString());
    return unreadable(QStringLiteral("Invalid number in the parts page"));
}

Result<QString> onlineText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // A number as text uses the shortest form: 3.0 gives "3" and 0.1 gives "0.1".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return unreadable(QStringLiteral("Invalid text in the parts page"));
}

Result<QJsonValue> member(const QJsonObject &object, const QString &key)
{
    // This tests only presence. A key that holds null passes here and then fails in onlineText or
    // onlineNumber.
    if (!object.contains(key))
        return unreadable(QStringLiteral("Field '%1' not found").arg(key));
    return object.value(key);
}

// The number of a chosen price column in the page's price list (0 where none is chosen).
Result<double> onlinePrice(const QJsonObject &prices, const QString &field)
{
    if (field.isEmpty())
        return 0.0;
    // The column name is lowercased to match the page's keys, so "Price1" is looked up as
    // "price1".
    const Result<QJsonValue> value = member(prices, field.toLower());
    if (!value.goesOn())
        return value.outcome();
    return onlineNumber(*value);
}

// The number of a chosen price column of a statement's row (0 where none is chosen).
Result<double> recordPrice(const QSqlRecord &row, const QString &field)
{
    if (field.isEmpty())
        return 0.0;
    const Result<QVariant> value = erpColumnValue(row, field);
    if (!value.goesOn())
        return value.outcome();
    return fieldNumberOf(*value);
}
} // namespace

JsonStringItem autoSyncItem(const PriceOptions &options, const QString &shopNo, const AutoSyncPart &part,
                            bool withIsOnSale, QChar decimalSeparator)
{
    const bool platformPrice = !options.platformPriceField.isEmpty();
    // Without a chosen platform column, both "price" and "money" become "0" and the rate is never
    // used.
    const double price = platformPrice ? part.platformPrice * options.platformPriceRate : 0;
    JsonStringItem item{{QStringLiteral("shopno"), shopNo},
                        {QStringLiteral("partno"), part.partNo},
                        {QStringLiteral("stockshowtype"), QString::number(options.stockShowType)},
                        {QStringLiteral("amount"), part.amountText}};
    // Items are appended in the platform's key order, with "issaling" placed between "amount" and
    // "platpriceshowtype".
    if (withIsOnSale)
        item.append({QStringLiteral("issaling"), QStringLiteral("-1")});
    item.append({QStringLiteral("platpriceshowtype"), QString::number(options.platformPriceShowType)});
    // For example, price 10 at rate 2 with stock 5 gives price 20 and money 100, both written with
    // decimalSeparator.
    item.append({QStringLiteral("price"), platformPrice ? formatFloat(price, decimalSeparator) : QStringLiteral("0")});
    item.append({QStringLiteral("money"),
                 platformPrice ? formatFloat(price * part.stock, decimalSeparator) : QStringLiteral("0")});
    item.append({QStringLiteral("circlepriceshowtype"), QString::number(options.circlePriceShowType)});
    // The circle price is scaled by its rate only and has no money counterpart.
    item.append({QStringLiteral("circleprice"),
                 options.circlePriceField.isEmpty()
                     ? QStringLiteral("0")
                     : formatFloat(part.circlePrice * options.circlePriceRate, decimalSeparator)});
    return item;
}

Result<AutoSyncPart> autoSyncPartOfRecord(const QSqlRecord &row, const PriceOptions &options)
{
    AutoSyncPart part;
    const Result<QVariant> partNo = erpColumnValue(row, QStringLiteral("PartNo"));
    if (!partNo.goesOn())
        return partNo.outcome();
    part.partNo = erpValueText(*partNo);
    const Result<QVariant> stock = erpColumnValue(row, QStringLiteral("StockAmount"));
    if (!stock.goesOn())
        return stock.outcome();
    // The stock is kept twice: as the source's text for "amount" and as a number for "money". A
    // stock that is not a number stops the row.
    part.amountText = erpValueText(*stock);
    const Result<double> stockNumber = fieldNumberOf(*stock);
    if (!stockNumber.goesOn())
        return stockNumber.outcome();
    part.stock = *stockNumber;
    // Price columns are read only when chosen; a chosen column that is missing, or that holds no
    // number, stops the row.
    const Result<double> platformPrice = recordPrice(row, options.platformPriceField);
    if (!platformPrice.goesOn())
        return platformPrice.outcome();
    part.platformPrice = *platformPrice;
    const Result<double> circlePrice = recordPrice(row, options.circlePriceField);
    if (!circlePrice.goesOn())
        return circlePrice.outcome();
    part.circlePrice = *circlePrice;
    return part;
}

Result<AutoSyncPart> autoSyncPartOfOnlineRow(const QJsonValue &row, const PriceOptions &options)
{
    if (!row.isObject())
        return unreadable(QStringLiteral("Invalid row in the parts page"));
    const QJsonObject object = row.toObject();
    AutoSyncPart part;
    const Result<QJsonValue> partNo = member(object, QStringLiteral("partno"));
    if (!partNo.goesOn())
        return partNo.outcome();
    const Result<QString> partNoText = onlineText(*partNo);
    if (!partNoText.goesOn())
        return partNoText.outcome();
    part.partNo = *partNoText;
    const Result<QJsonValue> stock = member(object, QStringLiteral("stockamount"));
    if (!stock.goesOn())
        return stock.outcome();
    // The same stock value is read as text and then as a number, so a boolean already fails at
    // onlineText.
    const Result<QString> amountText = onlineText(*stock);
    if (!amountText.goesOn())
        return amountText.outcome();
    part.amountText = *amountText;
    const Result<double> stockNumber = onlineNumber(*stock);
    if (!stockNumber.goesOn())
        return stockNumber.outcome();
    part.stock = *stockNumber;
    const Result<QJsonValue> prices = member(object, QStringLiteral("partsInfoExpandPrice"));
    if (!prices.goesOn())
        return prices.outcome();
    // The price list must be an object even when no price column is chosen, because this check
    // comes before onlinePrice.
    if (!prices->isObject())
        return unreadable(QStringLiteral("Invalid price list in the parts page"));
    const Result<double> platformPrice = onlinePrice(prices->toObject(), options.platformPriceField);
    if (!platformPrice.goesOn())
        return platformPrice.outcome();
    part.platformPrice = *platformPrice;
    const Result<double> circlePrice = onlinePrice(prices->toObject(), options.circlePriceField);
    if (!circlePrice.goesOn())
        return circlePrice.outcome();
    part.circlePrice = *circlePrice;
    return part;
}

std::unique_ptr<MultipartForm> autoSyncForm(const QString &userName, const QString &data)
{
    auto form = std::make_unique<MultipartForm>();
    // Both upload fields carry the UTF-8 charset and the 8bit transfer encoding; the page form
    // below passes them only for its filter field.
    form->addFormField(QStringLiteral("operator"), userName, Utf8, EightBit);
    form->addFormField(QStringLiteral("data"), data, Utf8, EightBit);
    return form;
}

std::unique_ptr<MultipartForm> onlinePartsPageForm(const QString &stockNo, const QString &compNo, int page)
{
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("qelsyncstate"), QStringLiteral("4"), Utf8, EightBit);
    form->addFormField(QStringLiteral("stockno"), stockNo);
    form->addFormField(QStringLiteral("compno"), compNo);
    // Pages count from 1: page 1 gives start 0 and page 3 gives start 1000. The qint64 cast keeps
    // the product from overflowing int.
    form->addFormField(QStringLiteral("start"), QString::number(qint64(page - 1) * 500));
    form->addFormField(QStringLiteral("limit"), QStringLiteral("500"));
    return form;
}

Result<OnlinePartsPage> parseOnlinePartsPage(const QByteArray &body, bool readTotal)
{
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(body).trimmed().toUtf8());
    // For a non-object document, object() is empty, and the test below rejects it.
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.contains(QLatin1String("success")) || !reply.contains(QLatin1String("root")))
        return unreadable(QStringLiteral("在线ERP服务的回复无法识别"));
    // Only the JSON literal true passes; the text "true" or the number 1 goes down the error path
    // with the reply's message.
    if (reply.value(QLatin1String("success")) != QJsonValue(true))
        return unreadable(QStringLiteral("在线ERP服务未返回数据：") +
                          envelopeMessageOr(reply, QStringLiteral("未说明原因")));
    OnlinePartsPage page;
    if (readTotal) {
        // Read by its text, like every value of the service: 501 and "501" are the same total.
        const Result<QJsonValue> total = member(reply, QStringLiteral("total"));
        if (!total.goesOn())
            return total.outcome();
        // Without readTotal, page.total is left at its default.
        const Result<int> number = readIntegerText(jsonValueText(*total));
        if (!number.goesOn())
            return number.outcome();
        page.total = *number;
    }
    const QJsonValue root = reply.value(QLatin1String("root"));
    // A "root" that exists but is not an array gets the same unrecognized-reply message as a
    // malformed reply.
    if (!root.isArray())
        return unreadable(QStringLiteral("在线ERP服务的回复无法识别"));
    page.rows = root.toArray();
    return page;
}
