#pragma once

#include "core/OnlineErpAddress.h"
#include "core/PartRow.h"
#include "core/PlatformRequests.h"
#include "platform/base/Outcome.h"
#include "platform/net/MultipartForm.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct CodeItem;

// The maker's online ERP service: the fixed address that tells an account where its service lives, the
// login there, and the account's data endpoints. The replies are JSON objects with "success", "msg" and
// "root" (the company list is a bare array); "success" counts only as the JSON literal true.

// ---- account sign-in ----
// "wexelno": the account as typed, percent-encoded as UTF-8, a field with the multipart defaults.
std::unique_ptr<MultipartForm> loginUrlForm(const QString &account);
// "compno", "username", "password" (trimmed by the caller), each UTF-8 / 8bit.
std::unique_ptr<MultipartForm> loginForm(const QString &account, const QString &user, const QString &password);

// Both sign-in readers stop with the default error "Invalid class typecast" when the reply or its "root" is
// valid JSON but not an object. A reply that is turned down stops with the reason in a "提示" warning box.
// The login-address reply: the account's service address as sent.
Result<QString> readLoginUrlReply(const QByteArray &body);
// The login reply: "root"."result" must be the number 0.
Outcome readLoginReply(const QByteArray &body);

// ---- source lists ----
// The company list, a bare array: "compname" shown, "compno" stored. A reply that cannot be read (not JSON,
// not an array) is turned down with the default error of the reason; so is an envelope whose "success" is not
// true, with its "msg". A reply that is empty once trimmed stops silently: the service has no list to give.
Result<QList<CodeItem>> readCompanyList(const QByteArray &body);
// The warehouse list of a company: "stockname" shown, "stockno" stored. Turned down with the default error of
// the reason when the reply is not an object with "success" and an array "root", or "success" is not true.
Result<QList<CodeItem>> readStockList(const QByteArray &body);
// "compno" (UTF-8 / 8bit), possibly empty.
std::unique_ptr<MultipartForm> stockListForm(const QString &compNo);

// ---- parts pages ----
struct OnlinePartsQuery {
    QString partNo, stateValue, partName, partNum, partUniversalNum, oeNo, modeName, partUniversalMode, brand, area,
        make, partSpec, standard;
    QString stockNo, compNo;
    int page = 1;
    int perPage = 50;
};
// The filters that are not blank (trimmed, UTF-8 / 8bit; the state unless it is "-1"), then "stockno",
// "compno", "start" and "limit" with the multipart defaults.
std::unique_ptr<MultipartForm> partsPageForm(const OnlinePartsQuery &query);

struct OnlinePartsPage {
    qint64 total = 0;
    QJsonArray rows;
};
// Turned down in a "提示" warning box when not an object with "success" and "root": "数据查询失败！";
// "success" not true: "msg" or that text. A "total" that is not an integer stops with the default error of
// readIntegerText.
Result<OnlinePartsPage> readPartsPage(const QByteArray &body);

// The part row of one part of a page, its values converted to their fields (partFieldValue). The first integer
// or decimal that does not convert stops with the default error naming its text; a missing value leaves its
// field empty.
Result<PartRowValues> partRowOfOnlinePart(const QJsonObject &part);

// ---- state report after an upload ----
// "partno" (UTF-8 / 8bit) and "qelsyncstate" = syncType + 1 with the multipart defaults.
std::unique_ptr<MultipartForm> stateReportForm(const QString &partNo, int syncType);
// The reply to a state report: refused only when it is an envelope whose "success" is not true, the reason its
// "msg" (or "未说明原因") as the outcome's text. Any other reply is taken as stored, as the service has always
// answered.
Outcome readStateReportReply(const QByteArray &body);
// What became of one part's state report: Stored, or the reason it was not (empty for a part not tried).
struct StateReportOutcome {
    bool stored = false;
    QString reason;
};
// Reports each part's new state (syncType + 1) to url, one request per part, in order. Once a request does not go
// through (the service does not answer, or the round was cancelled) the parts after it are not tried: each would
// wait for the time-out while the dealer waits. They count as not stored. A request that stops (an empty URL)
// ends the reports and the caller's action.
Result<QList<StateReportOutcome>> reportPartStates(const QString &url, const QStringList &partNos, int syncType,
                                                   const std::function<bool()> &cancelled = {});
// What the dealer is told once after an upload when some reported states were not stored: how many, and the
// first reason; empty when every state was stored.
QString stateReportsFailedText(const QList<StateReportOutcome> &outcomes);
