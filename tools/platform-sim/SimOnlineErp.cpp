/*
 * Parses multipart/form-data bodies and URL queries for the handlers, and plays an online ERP with
 * fixed companies, warehouses and 120 generated parts. Handlers read form fields through
 * simFormValue and simHasFormField, and each call reparses the whole body with simFormFields. The
 * part list and the state-report handler share one DemoErp through a shared pointer; its mutex
 * guards the per-account state map, so a reported state shows up in that account's next page
 * query. Parts are rebuilt from their index on every query, so only their states are stored.
 */
#include "tools/platform-sim/SimOnlineErp.h"

#include "tools/platform-sim/SimDefaults.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <mutex>

namespace
{
// Decodes byte by byte: "=41" becomes 'A', and "=" followed by CRLF, a soft line break, is dropped
// together with the CRLF. Every other byte passes through unchanged.
QByteArray decodeQuotedPrintable(const QByteArray &raw)
{
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '=') {
            out += raw[i];
        } else if (raw.mid(i + 1, 2) == "\r\n") {
            i += 2; // soft line break
        } else {
            // The two characters after '=' are read as hex, and the index then skips them.
            out += char(raw.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Returns the trimmed value of the first line whose name before the colon matches
// case-insensitively; trimming also drops the carriage return left by splitting on '\n'.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Indexed by part index modulo the array sizes: six names, four brands.
const char *const DemoNames[] = {"刹车片", "机油滤清器", "空气滤清器", "火花塞", "雨刮片", "减震器"};
const char *const DemoBrands[] = {"博世", "曼牌", "马勒", "NGK"};

struct DemoErp {
    std::mutex lock;
    QHash<QString, QHash<QString, int>> states; // account -> partno -> publication state reported

    QJsonObject partAt(const QString &account, int index, const QString &stockNo)
    {
        // Index 7 gives "P0007": four digits, zero-padded.
        const QString partNo = QStringLiteral("P%1").arg(index, 4, 10, QLatin1Char('0'));
        // A part with no reported state is at 0.
        const int state = states.value(account).value(partNo, 0);
        // The description is picked with state & 3, so any reported number maps onto these four
        // texts; 5, for example, gives the second.
        static const char *const stateTexts[] = {"未同步", "未上架", "已上架", "已下架"};
        // Stock depends on whether a warehouse was given. Index 5 gives 10 + 5 % 7 * 3 = 25
        // without one and 5 + 5 % 5 = 5 with one. Its price is 20 + 5 * 1.5 = 27.5, with the
        // second and third prices at 24.75 and 22.
        const double stock = stockNo.isEmpty() ? 10 + index % 7 * 3 : 5 + index % 5;
        const double price = 20 + index * 1.5;
        return QJsonObject{
            {QStringLiteral("partno"), partNo},
            {QStringLiteral("partname"), QString::fromUtf8(DemoNames[index % 6])},
            {QStringLiteral("partnum"), QStringLiteral("N%1").arg(1000 + index)},
            {QStringLiteral("partuniversalnum"), QString()},
            {QStringLiteral("oeno"), QStringLiteral("OE-%1").arg(50000 + index)},
            {QStringLiteral("partspec"), QString()},
            {QStringLiteral("modename"), QStringLiteral("演示车型")},
            {QStringLiteral("partuniversalmode"), QString()},
            {QStringLiteral("brand"), QString::fromUtf8(DemoBrands[index % 4])},
            {QStringLiteral("area"), QStringLiteral("国产")},
            {QStringLiteral("make"), QStringLiteral("原厂")},
            {QStringLiteral("standard"), QString()},
            {QStringLiteral("unit"), QStringLiteral("个")},
            {QStringLiteral("stockamount"), stock},
            {QStringLiteral("partsInfoExpandPrice"), QJsonObject{{QStringLiteral("saleprice1"), price},
                                                                 {QStringLiteral("saleprice2"), price * 0.9},
                                                                 {QStringLiteral("saleprice3"), price * 0.8},
                                                                 {QStringLiteral("saleprice4"), 0},
                                                                 {QStringLiteral("saleprice5"), 0}}},
            {QStringLiteral("qelsyncstate"), state},
            {QStringLiteral("qelsyncstatedesc"), QString::fromUtf8(stateTexts[state & 3])},
        };
    }

    SimReply page(const SimRequest &request)
    {
        // The lock is held for the whole query because partAt reads the state map that the
        // state-report handler writes.
        std::lock_guard guard(lock);
        const QString partNo = simFormValue(request, QStringLiteral("partno"));
        const QString partName = simFormValue(request, QStringLiteral("partname"));
        // Presence is tested on its own because a state filter of 0 is meaningful, while
        // simFormValue returns empty both for a missing field and for an empty one.
        const bool byState = simHasFormField(request, QStringLiteral("qelsyncstate"));
        const int wanted = simFormValue(request, QStringLiteral("qelsyncstate")).toInt();
        const QString stockNo = simFormValue(request, QStringLiteral("stockno"));
        // The account comes from the query string; the filters come from the multipart body.
        const QString account = simQueryValue(request, QStringLiteral("wexelno"));
        QJsonArray matching;
        for (int index = 1; index <= 120; ++index) {
            QJsonObject part = partAt(account, index, stockNo);
            const int state = part.value(QStringLiteral("qelsyncstate")).toInt();
            // An absent partno or partname is empty and contained in every string, so it filters
            // nothing. State filter 4 keeps states 0 and 1; any other value must match exactly.
            if (!part.value(QStringLiteral("partno")).toString().contains(partNo) ||
                !part.value(QStringLiteral("partname")).toString().contains(partName) ||
                (byState && (wanted == 4 ? state > 1 : state != wanted)))
                continue;
            // Rowno numbers the matches from 1 before paging, so it stays the same from page to
            // page.
            part.insert(QStringLiteral("rowno"), matching.size() + 1);
            matching.append(part);
        }
        const int start = simFormValue(request, QStringLiteral("start")).toInt();
        const int limit = simFormValue(request, QStringLiteral("limit")).toInt();
        QJsonArray root;
        // Start 20 with limit 10 returns matches 20 to 29, with rowno 21 to 30. A missing limit
        // reads as 0 and gives an empty root. A negative start begins at 0, but the page still
        // ends at start + limit.
        for (int i = qMax(0, start); i < matching.size() && i < start + limit; ++i)
            root.append(matching[i]);
        // Total counts every match, not just the page returned.
        const QJsonObject reply{{QStringLiteral("success"), true},
                                {QStringLiteral("msg"), QString()},
                                {QStringLiteral("total"), matching.size()},
                                {QStringLiteral("root"), root}};
        return jsonReply(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }
};
} // namespace

QString SimFormField::text() const
{
    // Quoted-printable is decoded to bytes and each byte taken as one Latin-1 character; any other
    // or absent encoding is read as UTF-8.
    if (transferEncoding.compare("quoted-printable", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(decodeQuotedPrintable(raw));
    return QString::fromUtf8(raw);
}

QList<SimFormField> simFormFields(const SimRequest &request)
{
    QList<SimFormField> fields;
    const QByteArray contentType = request.header("Content-Type");
    // Without a boundary parameter the body is not read as multipart, and no fields come back.
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return fields;
    // A boundary of XYZ gives the delimiter "--XYZ", and each part's body ends just before
    // "\r\n--XYZ".
    const QByteArray delimiter = "--" + contentType.mid(at + 9).trimmed();
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype headStart = pos + delimiter.size() + 2; // past the boundary's CRLF
        // A delimiter followed by "--" is the closing one, so parsing ends there.
        if (request.body.mid(pos + delimiter.size(), 2) == "--")
            break;
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", headStart);
        const qsizetype next = request.body.indexOf(QByteArray("\r\n" + delimiter), headEnd);
        // A part lacking its blank line or a following delimiter stops parsing; the fields already
        // read are kept.
        if (headEnd < 0 || next < 0)
            break;
        const QList<QByteArray> lines = request.body.mid(headStart, headEnd - headStart).split('\n');
        SimFormField field;
        const QByteArray disposition = headerValue(lines, "Content-Disposition");
        const qsizetype nameAt = disposition.indexOf("name=\"");
        // The name is the text between name=" and the next quote.
        field.name = QString::fromUtf8(disposition.mid(nameAt + 6, disposition.indexOf('"', nameAt + 6) - nameAt - 6));
        field.contentType = headerValue(lines, "Content-Type");
        field.transferEncoding = headerValue(lines, "Content-Transfer-Encoding");
        // Skips the four bytes of the blank line and stops before the CRLF that precedes the next
        // delimiter.
        field.raw = request.body.mid(headEnd + 4, next - headEnd - 4);
        fields << field;
        // Moves past that CRLF to the start of the next delimiter.
        pos = next + 2;
    }
    return fields;
}

QString simFormValue(const SimRequest &request, const QString &name)
{
    // Returns the first match, so a repeated field yields its first value.
    for (const SimFormField &field : simFormFields(request))
        if (field.name == name)
            return field.text();
    return {};
}

bool simHasFormField(const SimRequest &request, const QString &name)
{
    for (const SimFormField &field : simFormFields(request))
        if (field.name == name)
            return true;
    return false;
}

QString simQueryValue(const SimRequest &request, const QString &name)
{
    // A missing item gives an empty string.
    return QUrlQuery(request.query).queryItemValue(name, QUrl::FullyDecoded);
}

void addOnlineErpReplies(SimDefaults &defaults)
{
    // One DemoErp is shared by the list and state-report handlers through their captured pointers,
    // so reports reach later page queries. It lives as long as any copy of those handlers does.
    auto demo = std::make_shared<DemoErp>();
    defaults.exact.insert(QStringLiteral("User/getLoginUrl.do"), [](const SimRequest &request) {
        // The account's service is this same listener, addressed the way the client reached it.
        const QString loginUrl = QStringLiteral("http://") + QString::fromLatin1(request.header("Host")) + u'/';
        return jsonReply(
            QJsonDocument(QJsonObject{{QStringLiteral("success"), true},
                                      {QStringLiteral("msg"), QString()},
                                      {QStringLiteral("root"), QJsonObject{{QStringLiteral("loginUrl"), loginUrl}}}})
                .toJson(QJsonDocument::Compact));
    });
    defaults.exact.insert(QStringLiteral("User/qelLoginSubmit.do"), [](const SimRequest &) {
        return jsonReply(R"({"success":true,"msg":"","root":{"result":0,"msg":""}})");
    });
    defaults.exact.insert(QStringLiteral("Company/getallcompany.do"), [](const SimRequest &) {
        return jsonReply(QStringLiteral(R"([{"compname":"演示总公司","compno":"C01"},)"
                                        R"({"compname":"演示分公司","compno":"C02"}])")
                             .toUtf8());
    });
    defaults.exact.insert(QStringLiteral("Other/getStockInfo.do"), [](const SimRequest &request) {
        const QString compNo = simFormValue(request, QStringLiteral("compno"));
        // C02 gets one warehouse. Any other company number, including a missing one, gets the
        // other two.
        const QString root = compNo == QLatin1String("C02")
                                 ? QStringLiteral(R"([{"stockname":"分公司仓库","stockno":"K03"}])")
                                 : QStringLiteral(R"([{"stockname":"总仓","stockno":"K01"},)"
                                                  R"({"stockname":"门店仓","stockno":"K02"}])");
        return jsonReply((QStringLiteral(R"({"success":true,"msg":"","root":)") + root + u'}').toUtf8());
    });
    defaults.exact.insert(QStringLiteral("PartsInfo/findPageQelPartsInfo.do"),
                          [demo](const SimRequest &request) { return demo->page(request); });
    defaults.exact.insert(QStringLiteral("PartsInfo/updateQelSyncState.do"), [demo](const SimRequest &request) {
        std::lock_guard guard(demo->lock);
        // The state is stored per account, taken from wexelno in the query, and per part number. A
        // missing qelsyncstate field stores 0, and a repeated report replaces the earlier state.
        demo->states[simQueryValue(request, QStringLiteral("wexelno"))].insert(
            simFormValue(request, QStringLiteral("partno")),
            simFormValue(request, QStringLiteral("qelsyncstate")).toInt());
        return jsonReply(R"({"success":true,"msg":""})");
    });
}
