/*
 * Builds the multipart forms sent to the online ERP service and reads its JSON replies. Most
 * replies are an envelope object holding "success" and "root". CheckEnvelope and CheckRowsEnvelope
 * turn these into an OnlineReplyCheck whose Message explains a failure, while the sign-in readers
 * throw when the JSON has the wrong kind. ReadLoginUrlReply yields a login address and LoginForm
 * carries the account, user and password. Part pages become part rows through OnlinePartRow, and
 * ReportPartStates posts one state per part and returns one outcome per part number.
 */
#include "core/OnlineErpService.h"

#include "core/PartRow.h"
#include "core/PlatformRequests.h"
#include "core/ReplyEnvelope.h"
#include "core/SearchPaging.h"
#include "platform/base/Abort.h"
#include "platform/db/DbConnection.h"

#include <QJsonDocument>
#include <QLocale>
#include <QUrl>

namespace
{
// Form fields that carry user text are sent as UTF-8 with an 8bit transfer encoding.
const QString Utf8 = QStringLiteral("UTF-8");
const QString EightBit = QStringLiteral("8bit");
const QString LoginUrlFailed = QStringLiteral("获取登录地址失败！");
const QString CheckAccount = QStringLiteral("请检查用户名或者密码是否正确！");
const QString QueryFailed = QStringLiteral("数据查询失败！");
const QString UnreadableReply = QStringLiteral("在线ERP服务的回复无法识别");
const QString NoReason = QStringLiteral("未说明原因");

// The reply as one JSON value; an empty document when it does not parse.
QJsonDocument ParseReply(const QString &text)
{
    return QJsonDocument::fromJson(text.trimmed().toUtf8());
}

// An object reply holding "success" and "root", with "success" the literal true. On failure Message is the
// reply's "msg" (or rejectedText) when "success" says no, and shapeText when the shape is wrong.
OnlineReplyCheck CheckEnvelope(const QJsonDocument &reply, QJsonObject &envelope, const QString &shapeText,
                               const QString &rejectedText)
{
    // reply.object() is empty for a document that is not an object, so envelope is assigned before
    // the shape test.
    envelope = reply.object();
    if (!reply.isObject() || !envelope.contains(QLatin1String("success")) || !envelope.contains(QLatin1String("root")))
        return {false, shapeText};
    if (!IsEnvelopeSuccess(envelope))
        return {false, EnvelopeMessageOr(envelope, rejectedText)};
    return {true, {}};
}

// A UTF-8 reply as CheckEnvelope wants it whose "root" is an array, handed out in rows; a "root" of another
// kind is a wrong shape.
OnlineReplyCheck CheckRowsEnvelope(const QByteArray &body, QJsonObject &envelope, QJsonArray &rows,
                                   const QString &shapeText, const QString &rejectedText)
{
    const OnlineReplyCheck check =
        CheckEnvelope(ParseReply(QString::fromUtf8(body)), envelope, shapeText, rejectedText);
    if (!check.Ok)
        return check;
    const QJsonValue root = envelope.value(QLatin1String("root"));
    // A root that is not an array counts as a wrong shape even when success is true.
    if (!root.isArray())
        return {false, shapeText};
    rows = root.toArray();
    return check;
}

// An envelope that says no: an object whose "success" is there and not the literal true.
bool IsRefusedEnvelope(const QJsonDocument &reply)
{
    return reply.isObject() && reply.object().contains(QLatin1String("success")) && !IsEnvelopeSuccess(reply.object());
}

// The sign-in replies and their "root" are taken as objects outright: valid JSON of another kind is a fault of
// the service, reported like a failed typecast (text that is not JSON at all is the caller's message).
void RequireObject(const QJsonDocument &reply)
{
    // A JSON array throws; a document that failed to parse is not an array, so it falls through to
    // CheckEnvelope's shape message.
    if (reply.isArray())
        throw Exception(QStringLiteral("Invalid class typecast"));
}

QJsonObject RequireObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw Exception(QStringLiteral("Invalid class typecast"));
    return value.toObject();
}

QList<CodeItem> CodeItems(const QJsonArray &array, const QString &textKey, const QString &valueKey)
{
    QList<CodeItem> items;
    for (const QJsonValue &element : array) {
        // An element that is not an object becomes an empty object, so its item is built from
        // missing values.
        const QJsonObject item = element.toObject();
        items.append({JsonValueText(item.value(textKey)), JsonValueText(item.value(valueKey))});
    }
    return items;
}

void AddTrimmedFilter(MultipartForm &form, const QString &name, const QString &value)
{
    const QString trimmed = value.trimmed();
    // Blank filters are left out of the form entirely rather than sent empty.
    if (!trimmed.isEmpty())
        form.AddFormField(name, trimmed, Utf8, EightBit);
}

double ReadDecimal(const QJsonValue &value, bool &isNull)
{
    isNull = false;
    // JSON numbers are taken as they are. Text is parsed with the system locale's separators;
    // empty text counts as missing with the value 0, and text that does not parse throws.
    if (value.isDouble())
        return value.toDouble();
    const QString text = JsonValueText(value);
    isNull = text.isEmpty();
    if (isNull)
        return 0;
    bool ok = false;
    const double number = QLocale::system().toDouble(text, &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return number;
}

// A decimal of a part: missing when the value is.
QVariant DecimalValue(const QJsonValue &value)
{
    bool isNull = false;
    const double number = ReadDecimal(value, isNull);
    return isNull ? QVariant() : QVariant(number);
}

// An integer of a part: missing when the value is.
QVariant IntegerValue(const QJsonValue &value, bool large)
{
    const QString text = JsonValueText(value);
    if (text.isEmpty())
        return {};
    // large selects a qint64 variant (used for RowNo), otherwise an int.
    return large ? QVariant(qint64(StrToInt(text))) : QVariant(StrToInt(text));
}
} // namespace

std::unique_ptr<MultipartForm> LoginUrlForm(const QString &account)
{
    auto form = std::make_unique<MultipartForm>();
    // Unlike the other fields, the account is sent percent-encoded and without a charset or
    // transfer encoding.
    form->AddFormField(QStringLiteral("wexelno"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
    return form;
}

std::unique_ptr<MultipartForm> LoginForm(const QString &account, const QString &user, const QString &password)
{
    auto form = std::make_unique<MultipartForm>();
    form->AddFormField(QStringLiteral("compno"), account, Utf8, EightBit);
    form->AddFormField(QStringLiteral("username"), user, Utf8, EightBit);
    form->AddFormField(QStringLiteral("password"), password, Utf8, EightBit);
    return form;
}

OnlineReplyCheck ReadLoginUrlReply(const QByteArray &body, QString &loginUrl)
{
    QJsonObject envelope;
    // This reply is read in the system's code page.
    const QJsonDocument reply = ParseReply(QString::fromLocal8Bit(body));
    RequireObject(reply);
    // A wrong shape and a missing or empty loginUrl both report LoginUrlFailed; a refusal reports
    // the reply's msg or CheckAccount.
    const OnlineReplyCheck check = CheckEnvelope(reply, envelope, LoginUrlFailed, CheckAccount);
    if (!check.Ok)
        return check;
    const QString url =
        JsonValueText(RequireObject(envelope.value(QLatin1String("root"))).value(QLatin1String("loginUrl")));
    if (url.isEmpty())
        return {false, LoginUrlFailed};
    loginUrl = url;
    return {true, {}};
}

OnlineReplyCheck ReadLoginReply(const QByteArray &body)
{
    QJsonObject envelope;
    const QJsonDocument reply = ParseReply(QString::fromUtf8(body));
    RequireObject(reply);
    // A wrong shape reports LoginUrlFailed here too, as does a root without result.
    const OnlineReplyCheck check = CheckEnvelope(reply, envelope, LoginUrlFailed, CheckAccount);
    if (!check.Ok)
        return check;
    const QJsonObject root = RequireObject(envelope.value(QLatin1String("root")));
    if (!root.contains(QLatin1String("result")))
        return {false, LoginUrlFailed};
    // Only the number 0 signs in; the text "0" does not.
    const QJsonValue result = root.value(QLatin1String("result"));
    if (!result.isDouble() || JsonValueText(result) != QLatin1String("0"))
        return {false, EnvelopeMessageOr(root, CheckAccount)};
    return {true, {}};
}

OnlineReplyCheck ReadCompanyList(const QByteArray &body, QList<CodeItem> &companies)
{
    const QString text = QString::fromUtf8(body).trimmed();
    // An empty body fails with an empty Message.
    if (text.isEmpty())
        return {false, {}};
    const QJsonDocument reply = ParseReply(text);
    if (IsRefusedEnvelope(reply))
        return {false, EnvelopeMessageOr(reply.object(), NoReason)};
    // On success the list is a bare array, not an envelope; only an explicit refusal is read as an
    // envelope.
    if (!reply.isArray())
        return {false, UnreadableReply};
    companies = CodeItems(reply.array(), QStringLiteral("compname"), QStringLiteral("compno"));
    return {true, {}};
}

OnlineReplyCheck ReadStockList(const QByteArray &body, QList<CodeItem> &warehouses)
{
    QJsonObject envelope;
    QJsonArray rows;
    const OnlineReplyCheck check = CheckRowsEnvelope(body, envelope, rows, UnreadableReply, NoReason);
    // warehouses is left untouched when the check fails.
    if (check.Ok)
        warehouses = CodeItems(rows, QStringLiteral("stockname"), QStringLiteral("stockno"));
    return check;
}

std::unique_ptr<MultipartForm> StockListForm(const QString &compNo)
{
    auto form = std::make_unique<MultipartForm>();
    form->AddFormField(QStringLiteral("compno"), compNo, Utf8, EightBit);
    return form;
}

std::unique_ptr<MultipartForm> PartsPageForm(const OnlinePartsQuery &query)
{
    auto form = std::make_unique<MultipartForm>();
    AddTrimmedFilter(*form, QStringLiteral("partno"), query.PartNo);
    // State "-1" means any state, so no state field is sent.
    if (query.StateValue.trimmed() != QLatin1String("-1"))
        AddTrimmedFilter(*form, QStringLiteral("qelsyncstate"), query.StateValue);
    AddTrimmedFilter(*form, QStringLiteral("partname"), query.PartName);
    AddTrimmedFilter(*form, QStringLiteral("partnum"), query.PartNum);
    AddTrimmedFilter(*form, QStringLiteral("partuniversalnum"), query.PartUniversalNum);
    AddTrimmedFilter(*form, QStringLiteral("oeno"), query.OeNo);
    AddTrimmedFilter(*form, QStringLiteral("modename"), query.ModeName);
    // The service expects this field name with its trailing blank.
    AddTrimmedFilter(*form, QStringLiteral("partuniversalmode "), query.PartUniversalMode);
    AddTrimmedFilter(*form, QStringLiteral("brand"), query.Brand);
    AddTrimmedFilter(*form, QStringLiteral("area"), query.Area);
    AddTrimmedFilter(*form, QStringLiteral("make"), query.Make);
    AddTrimmedFilter(*form, QStringLiteral("partspec"), query.PartSpec);
    AddTrimmedFilter(*form, QStringLiteral("standard"), query.Standard);
    // Warehouse and company codes are always sent, untrimmed, even when they are empty.
    form->AddFormField(QStringLiteral("stockno"), query.StockNo);
    form->AddFormField(QStringLiteral("compno"), query.CompNo);
    // start is a 0-based row offset computed in 64 bits: page 2 with 50 per page sends start 50
    // and limit 50.
    form->AddFormField(QStringLiteral("start"), QString::number(qint64(query.Page - 1) * query.PerPage));
    form->AddFormField(QStringLiteral("limit"), QString::number(query.PerPage));
    return form;
}

OnlineReplyCheck ReadPartsPage(const QByteArray &body, OnlinePartsPage &page)
{
    QJsonObject envelope;
    const OnlineReplyCheck check = CheckRowsEnvelope(body, envelope, page.Rows, QueryFailed, QueryFailed);
    if (!check.Ok)
        return check;
    // Without a total the page is all there is.
    const QString total = JsonValueText(envelope.value(QLatin1String("total")));
    page.Total = total.isEmpty() ? page.Rows.size() : StrToInt(total);
    return {true, {}};
}

PartRowValues OnlinePartRow(const QJsonObject &part)
{
    // Starting from EmptyPartRow leaves every field that is not set below at its empty value.
    PartRowValues row = EmptyPartRow();
    const auto set = [&row](const QString &name, const QVariant &value) { row[PartRowFieldIndex(name)] = value; };
    set(QStringLiteral("RowNo"), IntegerValue(part.value(QLatin1String("rowno")), true));
    // The text fields' keys are their names in lower case ("partuniversalmode" without the request's blank).
    for (const PartRowField &field : PartRowFields())
        if (field.Type == PartRowType::Text)
            set(field.Name, JsonValueText(part.value(field.Name.toLower())));
    set(QStringLiteral("StockAmount"), DecimalValue(part.value(QLatin1String("stockamount"))));
    // toObject() gives an empty object when the key is absent or not an object.
    const QJsonObject prices = part.value(QLatin1String("partsInfoExpandPrice")).toObject();
    for (int i = 1; i <= 5; ++i)
        set(QStringLiteral("SalePrice%1").arg(i), DecimalValue(prices.value(QStringLiteral("saleprice%1").arg(i))));
    set(QStringLiteral("QelSyncState"), IntegerValue(part.value(QLatin1String("qelsyncstate")), false));
    return ConvertedPartRow(std::move(row));
}

std::unique_ptr<MultipartForm> StateReportForm(const QString &partNo, int syncType)
{
    auto form = std::make_unique<MultipartForm>();
    form->AddFormField(QStringLiteral("partno"), partNo, Utf8, EightBit);
    // The service's state is syncType + 1, e.g. syncType 1 is sent as 2.
    form->AddFormField(QStringLiteral("qelsyncstate"), QString::number(syncType + 1));
    return form;
}

OnlineReplyCheck ReadStateReportReply(const QByteArray &body)
{
    const QJsonDocument reply = ParseReply(QString::fromUtf8(body));
    // Only an explicit refusal fails; any other body, parseable or not, counts as stored.
    if (IsRefusedEnvelope(reply))
        return {false, EnvelopeMessageOr(reply.object(), NoReason)};
    return {true, {}};
}

QList<StateReportOutcome> ReportPartStates(const QString &url, const QStringList &partNos, int syncType,
                                           const std::function<bool()> &cancelled)
{
    QList<StateReportOutcome> outcomes;
    bool answered = true;
    for (const QString &partNo : partNos) {
        StateReportOutcome outcome;
        // After the first post that gets no reply, the remaining part numbers are not posted and
        // keep a default-constructed outcome, so outcomes still lines up one to one with partNos.
        if (answered) {
            const FormPostReply reply = PostForm(url, *StateReportForm(partNo, syncType), cancelled);
            answered = reply.Ok;
            if (reply.Ok) {
                const OnlineReplyCheck check = ReadStateReportReply(reply.Body);
                // A reply that arrived is judged by ReadStateReportReply, whose message becomes
                // the outcome's reason.
                outcome = {check.Ok, check.Message};
            } else {
                outcome.Reason = reply.Error;
            }
        }
        outcomes.append(outcome);
    }
    return outcomes;
}

QString StateReportsFailedText(const QList<StateReportOutcome> &outcomes)
{
    int notStored = 0;
    QString firstReason;
    for (const StateReportOutcome &outcome : outcomes)
        if (!outcome.Stored && notStored++ == 0)
            firstReason = outcome.Reason;
    if (notStored == 0)
        return {};
    return QStringLiteral("有%1个配件的状态未能保存到澄远账号：").arg(notStored) + firstReason;
}
