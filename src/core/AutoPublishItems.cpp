#include "core/AutoPublishItems.h"

#include "core/ErpPartsQueries.h"
#include "core/ReplyEnvelope.h"
#include "core/SearchPaging.h"
#include "platform/base/Exception.h"
#include "platform/net/MultipartForm.h"

#include <QJsonDocument>

namespace
{
const QString Utf8 = QStringLiteral("UTF-8");
const QString EightBit = QStringLiteral("8bit");

// A number the online service sent as JSON number or as text; empty text counts as 0.
double onlineNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return value.toString().isEmpty() ? 0 : userNumberFromText(value.toString());
    throw Exception(QStringLiteral("Invalid number in the parts page"));
}

QString onlineText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    throw Exception(QStringLiteral("Invalid text in the parts page"));
}

// A column of the statement's row that the item needs.
QVariant recordColumn(const QSqlRecord &row, const QString &name)
{
    const Result<QVariant> value = erpColumnValue(row, name);
    if (!value.goesOn())
        throw Exception(value.outcome().text());
    return *value;
}

QJsonValue member(const QJsonObject &object, const QString &key)
{
    if (!object.contains(key))
        throw Exception(QStringLiteral("Field '%1' not found").arg(key));
    return object.value(key);
}
} // namespace

JsonStringItem autoSyncItem(const PriceOptions &options, const QString &shopNo, const AutoSyncPart &part,
                            bool withIsOnSale, QChar decimalSeparator)
{
    const bool platformPrice = !options.platformPriceField.isEmpty();
    const double price = platformPrice ? part.platformPrice * options.platformPriceRate : 0;
    JsonStringItem item{{QStringLiteral("shopno"), shopNo},
                        {QStringLiteral("partno"), part.partNo},
                        {QStringLiteral("stockshowtype"), QString::number(options.stockShowType)},
                        {QStringLiteral("amount"), part.amountText}};
    if (withIsOnSale)
        item.append({QStringLiteral("issaling"), QStringLiteral("-1")});
    item.append({QStringLiteral("platpriceshowtype"), QString::number(options.platformPriceShowType)});
    item.append({QStringLiteral("price"), platformPrice ? formatFloat(price, decimalSeparator) : QStringLiteral("0")});
    item.append({QStringLiteral("money"),
                 platformPrice ? formatFloat(price * part.stock, decimalSeparator) : QStringLiteral("0")});
    item.append({QStringLiteral("circlepriceshowtype"), QString::number(options.circlePriceShowType)});
    item.append({QStringLiteral("circleprice"),
                 options.circlePriceField.isEmpty()
                     ? QStringLiteral("0")
                     : formatFloat(part.circlePrice * options.circlePriceRate, decimalSeparator)});
    return item;
}

AutoSyncPart autoSyncPartOfRecord(const QSqlRecord &row, const PriceOptions &options)
{
    AutoSyncPart part;
    part.partNo = erpValueText(recordColumn(row, QStringLiteral("PartNo")));
    const QVariant stock = recordColumn(row, QStringLiteral("StockAmount"));
    part.amountText = erpValueText(stock);
    part.stock = fieldNumber(stock);
    if (!options.platformPriceField.isEmpty())
        part.platformPrice = fieldNumber(recordColumn(row, options.platformPriceField));
    if (!options.circlePriceField.isEmpty())
        part.circlePrice = fieldNumber(recordColumn(row, options.circlePriceField));
    return part;
}

AutoSyncPart autoSyncPartOfOnlineRow(const QJsonValue &row, const PriceOptions &options)
{
    if (!row.isObject())
        throw Exception(QStringLiteral("Invalid row in the parts page"));
    const QJsonObject object = row.toObject();
    AutoSyncPart part;
    part.partNo = onlineText(member(object, QStringLiteral("partno")));
    const QJsonValue stock = member(object, QStringLiteral("stockamount"));
    part.amountText = onlineText(stock);
    part.stock = onlineNumber(stock);
    const QJsonValue prices = member(object, QStringLiteral("partsInfoExpandPrice"));
    if (!prices.isObject())
        throw Exception(QStringLiteral("Invalid price list in the parts page"));
    if (!options.platformPriceField.isEmpty())
        part.platformPrice = onlineNumber(member(prices.toObject(), options.platformPriceField.toLower()));
    if (!options.circlePriceField.isEmpty())
        part.circlePrice = onlineNumber(member(prices.toObject(), options.circlePriceField.toLower()));
    return part;
}

std::unique_ptr<MultipartForm> autoSyncForm(const QString &userName, const QString &data)
{
    auto form = std::make_unique<MultipartForm>();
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
    form->addFormField(QStringLiteral("start"), QString::number(qint64(page - 1) * 500));
    form->addFormField(QStringLiteral("limit"), QStringLiteral("500"));
    return form;
}

OnlinePartsPage parseOnlinePartsPage(const QByteArray &body, bool readTotal)
{
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(body).trimmed().toUtf8());
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.contains(QLatin1String("success")) || !reply.contains(QLatin1String("root")))
        throw Exception(QStringLiteral("在线ERP服务的回复无法识别"));
    if (reply.value(QLatin1String("success")) != QJsonValue(true))
        throw Exception(QStringLiteral("在线ERP服务未返回数据：") +
                        envelopeMessageOr(reply, QStringLiteral("未说明原因")));
    OnlinePartsPage page;
    if (readTotal) {
        // Read by its text, like every value of the service: 501 and "501" are the same total.
        page.total = integerFromText(jsonValueText(member(reply, QStringLiteral("total"))));
    }
    const QJsonValue root = reply.value(QLatin1String("root"));
    if (!root.isArray())
        throw Exception(QStringLiteral("在线ERP服务的回复无法识别"));
    page.rows = root.toArray();
    return page;
}
