#include "core/OnlineErpService.h"

#include "core/PartRow.h"
#include "core/PlatformRequests.h"
#include "core/ReplyEnvelope.h"
#include "core/SearchPaging.h"
#include "platform/db/DbConnection.h"

#include <QJsonDocument>
#include <QLocale>
#include <QUrl>

namespace
{
const QString Utf8 = QStringLiteral("UTF-8");
const QString EightBit = QStringLiteral("8bit");
const QString LoginUrlFailed = QStringLiteral("获取登录地址失败！");
const QString CheckAccount = QStringLiteral("请检查用户名或者密码是否正确！");
const QString QueryFailed = QStringLiteral("数据查询失败！");
const QString UnreadableReply = QStringLiteral("在线ERP服务的回复无法识别");
const QString NoReason = QStringLiteral("未说明原因");

// The reply as one JSON value; an empty document when it does not parse.
QJsonDocument parseReply(const QString &text)
{
    return QJsonDocument::fromJson(text.trimmed().toUtf8());
}

// How a reply is turned down: the reason, in the box its reader's callers show it in.
using Refusal = Outcome (*)(const QString &reason);

// The sign-in replies and the parts pages are turned down in a warning box of their own.
Outcome hintRefusal(const QString &reason)
{
    return Outcome::message(reason, QStringLiteral("提示"), MessageIcon::Warning);
}

Outcome defaultRefusal(const QString &reason)
{
    return Outcome::defaultError(reason);
}

// An object reply holding "success" and "root", with "success" the literal true: its envelope. Turned down
// with the reply's "msg" (or rejectedText) when "success" says no, and with shapeText when the shape is wrong.
Result<QJsonObject> checkEnvelope(const QJsonDocument &reply, const QString &shapeText, const QString &rejectedText,
                                  Refusal refusal)
{
    const QJsonObject envelope = reply.object();
    if (!reply.isObject() || !envelope.contains(QLatin1String("success")) || !envelope.contains(QLatin1String("root")))
        return refusal(shapeText);
    if (!isEnvelopeSuccess(envelope))
        return refusal(envelopeMessageOr(envelope, rejectedText));
    return envelope;
}

// A UTF-8 reply as checkEnvelope wants it whose "root" is an array: its envelope; a "root" of another kind is
// a wrong shape.
Result<QJsonObject> checkRowsEnvelope(const QByteArray &body, const QString &shapeText, const QString &rejectedText,
                                      Refusal refusal)
{
    Result<QJsonObject> envelope = checkEnvelope(parseReply(QString::fromUtf8(body)), shapeText, rejectedText, refusal);
    if (envelope.goesOn() && !envelope->value(QLatin1String("root")).isArray())
        return refusal(shapeText);
    return envelope;
}

// An envelope that says no: an object whose "success" is there and not the literal true.
bool isRefusedEnvelope(const QJsonDocument &reply)
{
    return reply.isObject() && reply.object().contains(QLatin1String("success")) && !isEnvelopeSuccess(reply.object());
}

// The sign-in replies and their "root" are taken as objects outright: valid JSON of another kind is a fault of
// the service, reported like a failed typecast (text that is not JSON at all is the caller's message).
Outcome wrongKind()
{
    return Outcome::defaultError(QStringLiteral("Invalid class typecast"));
}

QList<CodeItem> codeItems(const QJsonArray &array, const QString &textKey, const QString &valueKey)
{
    QList<CodeItem> items;
    for (const QJsonValue &element : array) {
        const QJsonObject item = element.toObject();
        items.append({jsonValueText(item.value(textKey)), jsonValueText(item.value(valueKey))});
    }
    return items;
}

void addTrimmedFilter(MultipartForm &form, const QString &name, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        form.addFormField(name, trimmed, Utf8, EightBit);
}

// A decimal of a part: missing when the value is.
Result<QVariant> decimalValue(const QJsonValue &value)
{
    if (value.isDouble())
        return QVariant(value.toDouble());
    const QString text = jsonValueText(value);
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    const double number = QLocale::system().toDouble(text, &ok);
    if (!ok)
        return Outcome::defaultError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return QVariant(number);
}

// An integer of a part: missing when the value is.
Result<QVariant> integerValue(const QJsonValue &value, bool large)
{
    const QString text = jsonValueText(value);
    if (text.isEmpty())
        return QVariant();
    const Result<int> number = readIntegerText(text);
    if (!number.goesOn())
        return number.outcome();
    return large ? QVariant(qint64(*number)) : QVariant(*number);
}
} // namespace

std::unique_ptr<MultipartForm> loginUrlForm(const QString &account)
{
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("wexelno"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
    return form;
}

std::unique_ptr<MultipartForm> loginForm(const QString &account, const QString &user, const QString &password)
{
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("compno"), account, Utf8, EightBit);
    form->addFormField(QStringLiteral("username"), user, Utf8, EightBit);
    form->addFormField(QStringLiteral("password"), password, Utf8, EightBit);
    return form;
}

Result<QString> readLoginUrlReply(const QByteArray &body)
{
    // This reply is read in the system's code page.
    const QJsonDocument reply = parseReply(QString::fromLocal8Bit(body));
    if (reply.isArray())
        return wrongKind();
    const Result<QJsonObject> envelope = checkEnvelope(reply, LoginUrlFailed, CheckAccount, hintRefusal);
    if (!envelope.goesOn())
        return envelope.outcome();
    const QJsonValue root = envelope->value(QLatin1String("root"));
    if (!root.isObject())
        return wrongKind();
    const QString url = jsonValueText(root.toObject().value(QLatin1String("loginUrl")));
    if (url.isEmpty())
        return hintRefusal(LoginUrlFailed);
    return url;
}

Outcome readLoginReply(const QByteArray &body)
{
    const QJsonDocument reply = parseReply(QString::fromUtf8(body));
    if (reply.isArray())
        return wrongKind();
    const Result<QJsonObject> envelope = checkEnvelope(reply, LoginUrlFailed, CheckAccount, hintRefusal);
    if (!envelope.goesOn())
        return envelope.outcome();
    const QJsonValue rootValue = envelope->value(QLatin1String("root"));
    if (!rootValue.isObject())
        return wrongKind();
    const QJsonObject root = rootValue.toObject();
    if (!root.contains(QLatin1String("result")))
        return hintRefusal(LoginUrlFailed);
    // Only the number 0 signs in; the text "0" does not.
    const QJsonValue result = root.value(QLatin1String("result"));
    if (!result.isDouble() || jsonValueText(result) != QLatin1String("0"))
        return hintRefusal(envelopeMessageOr(root, CheckAccount));
    return Outcome::goOn();
}

Result<QList<CodeItem>> readCompanyList(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        return Outcome::stop();
    const QJsonDocument reply = parseReply(text);
    if (isRefusedEnvelope(reply))
        return defaultRefusal(envelopeMessageOr(reply.object(), NoReason));
    if (!reply.isArray())
        return defaultRefusal(UnreadableReply);
    return codeItems(reply.array(), QStringLiteral("compname"), QStringLiteral("compno"));
}

Result<QList<CodeItem>> readStockList(const QByteArray &body)
{
    const Result<QJsonObject> envelope = checkRowsEnvelope(body, UnreadableReply, NoReason, defaultRefusal);
    if (!envelope.goesOn())
        return envelope.outcome();
    return codeItems(envelope->value(QLatin1String("root")).toArray(), QStringLiteral("stockname"),
                     QStringLiteral("stockno"));
}

std::unique_ptr<MultipartForm> stockListForm(const QString &compNo)
{
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("compno"), compNo, Utf8, EightBit);
    return form;
}

std::unique_ptr<MultipartForm> partsPageForm(const OnlinePartsQuery &query)
{
    auto form = std::make_unique<MultipartForm>();
    addTrimmedFilter(*form, QStringLiteral("partno"), query.partNo);
    if (query.stateValue.trimmed() != QLatin1String("-1"))
        addTrimmedFilter(*form, QStringLiteral("qelsyncstate"), query.stateValue);
    addTrimmedFilter(*form, QStringLiteral("partname"), query.partName);
    addTrimmedFilter(*form, QStringLiteral("partnum"), query.partNum);
    addTrimmedFilter(*form, QStringLiteral("partuniversalnum"), query.partUniversalNum);
    addTrimmedFilter(*form, QStringLiteral("oeno"), query.oeNo);
    addTrimmedFilter(*form, QStringLiteral("modename"), query.modeName);
    // The service expects this field name with its trailing blank.
    addTrimmedFilter(*form, QStringLiteral("partuniversalmode "), query.partUniversalMode);
    addTrimmedFilter(*form, QStringLiteral("brand"), query.brand);
    addTrimmedFilter(*form, QStringLiteral("area"), query.area);
    addTrimmedFilter(*form, QStringLiteral("make"), query.make);
    addTrimmedFilter(*form, QStringLiteral("partspec"), query.partSpec);
    addTrimmedFilter(*form, QStringLiteral("standard"), query.standard);
    form->addFormField(QStringLiteral("stockno"), query.stockNo);
    form->addFormField(QStringLiteral("compno"), query.compNo);
    form->addFormField(QStringLiteral("start"), QString::number(qint64(query.page - 1) * query.perPage));
    form->addFormField(QStringLiteral("limit"), QString::number(query.perPage));
    return form;
}

Result<OnlinePartsPage> readPartsPage(const QByteArray &body)
{
    const Result<QJsonObject> envelope = checkRowsEnvelope(body, QueryFailed, QueryFailed, hintRefusal);
    if (!envelope.goesOn())
        return envelope.outcome();
    OnlinePartsPage page;
    page.rows = envelope->value(QLatin1String("root")).toArray();
    // Without a total the page is all there is.
    const QString total = jsonValueText(envelope->value(QLatin1String("total")));
    if (total.isEmpty()) {
        page.total = page.rows.size();
    } else {
        const Result<int> number = readIntegerText(total);
        if (!number.goesOn())
            return number.outcome();
        page.total = *number;
    }
    return page;
}

Result<PartRowValues> partRowOfOnlinePart(const QJsonObject &part)
{
    PartRowValues row = emptyPartRow();
    // The text fields' keys are their names in lower case ("partuniversalmode" without the request's blank).
    for (const PartRowField &field : partRowFields())
        if (field.type == PartRowType::Text)
            row[partRowFieldIndex(field.name)] = jsonValueText(part.value(field.name.toLower()));
    // The converted values in the order of the fields: the first that does not convert stops the row.
    QList<std::pair<QString, Result<QVariant>>> converted;
    converted.append({QStringLiteral("RowNo"), integerValue(part.value(QLatin1String("rowno")), true)});
    converted.append({QStringLiteral("StockAmount"), decimalValue(part.value(QLatin1String("stockamount")))});
    const QJsonObject prices = part.value(QLatin1String("partsInfoExpandPrice")).toObject();
    for (int i = 1; i <= 5; ++i)
        converted.append(
            {QStringLiteral("SalePrice%1").arg(i), decimalValue(prices.value(QStringLiteral("saleprice%1").arg(i)))});
    converted.append({QStringLiteral("QelSyncState"), integerValue(part.value(QLatin1String("qelsyncstate")), false)});
    for (const auto &[name, value] : converted) {
        if (!value.goesOn())
            return value.outcome();
        row[partRowFieldIndex(name)] = *value;
    }
    return convertedPartRow(std::move(row));
}

std::unique_ptr<MultipartForm> stateReportForm(const QString &partNo, int syncType)
{
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("partno"), partNo, Utf8, EightBit);
    form->addFormField(QStringLiteral("qelsyncstate"), QString::number(syncType + 1));
    return form;
}

Outcome readStateReportReply(const QByteArray &body)
{
    const QJsonDocument reply = parseReply(QString::fromUtf8(body));
    if (isRefusedEnvelope(reply))
        return defaultRefusal(envelopeMessageOr(reply.object(), NoReason));
    return Outcome::goOn();
}

Result<QList<StateReportOutcome>> reportPartStates(const QString &url, const QStringList &partNos, int syncType,
                                                   const std::function<bool()> &cancelled)
{
    QList<StateReportOutcome> outcomes;
    bool answered = true;
    for (const QString &partNo : partNos) {
        StateReportOutcome outcome;
        if (answered) {
            const RequestReply reply = postForm(url, *stateReportForm(partNo, syncType), cancelled);
            if (stoppedSilently(reply))
                return reply.outcome();
            answered = reply.goesOn();
            if (answered) {
                const Outcome stored = readStateReportReply(*reply);
                outcome = {stored.goesOn(), stored.text()};
            } else {
                outcome.reason = failureText(reply);
            }
        }
        outcomes.append(outcome);
    }
    return outcomes;
}

QString stateReportsFailedText(const QList<StateReportOutcome> &outcomes)
{
    int notStored = 0;
    QString firstReason;
    for (const StateReportOutcome &outcome : outcomes)
        if (!outcome.stored && notStored++ == 0)
            firstReason = outcome.reason;
    if (notStored == 0)
        return {};
    return QStringLiteral("有%1个配件的状态未能保存到澄远账号：").arg(notStored) + firstReason;
}
