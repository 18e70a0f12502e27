#pragma once

#include "core/JsonWriter.h"
#include "core/NumberText.h"
#include "core/PartRow.h"
#include "core/PriceOptions.h"
#include "platform/base/Outcome.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// ---- The upload of selected rows ----

// A field of a part row as text; empty when the field is null or missing.
QString rowText(const PartRowValues &row, const QString &field);

// The upload items of one upload, written straight into the upload's text. The places of the fields an item
// reads are found once, in the field list of the rows the upload is given.
class PartUploadWriter
{
  public:
    // rowFields: the names of the fields the rows hold, in their order (a part row's, or a grid's own); a
    // part-row field they lack reads as missing.
    PartUploadWriter(const PriceOptions &options, const QString &shopNo,
                     const QStringList &rowFields = partRowFieldNames(),
                     QChar decimalSeparator = userDecimalSeparator());

    // The upload item of a row, every value a string, keys in the platform's order. A price or stock the
    // item calculates with that is text but no number stops with its default error (fieldNumberOf); out then
    // holds part of the item.
    Outcome writeItem(JsonWriter &out, const PartRowValues &row) const;
    // The upload item of a row loaded from a sheet. The keys "shopno" to "platpriceshowtype" are those of
    // every source (without "amount"); then, by S the stock text and P the chosen platform price's text (empty
    // when the price is hidden or has no value): both -> "amount" S, "price" P x multiplier, "money" price x S
    // and "flagupdatepricetype" "0"; only P -> "price", "1"; only S -> "amount", "2"; neither -> "-1"; then
    // "circlepriceshowtype" and "circleprice". Stops as writeItem does.
    Outcome writeSheetItem(JsonWriter &out, const PartRowValues &row) const;

  private:
    // "shopno" and the part's texts, "partno" to "unit".
    void writeTexts(JsonWriter &out, const PartRowValues &row) const;
    Outcome writeCirclePrice(JsonWriter &out, const PartRowValues &row) const;

    PriceOptions m_options;
    QString m_shopNo;
    QChar m_decimalSeparator;
    QList<int> m_textPlaces; // in the order of the items' text keys; -1: the rows lack the field
    int m_stockPlace;
    int m_platformPricePlace;
    int m_circlePricePlace;
    QString m_stockShowType;
    QString m_isOnSale;
    QString m_platformPriceShowType;
    QString m_circlePriceShowType;
};

// What an accepted batch upload answered: a job key (asynchronous) or the failed parts (immediate).
struct BatchUploadResult {
    QString keyNo;
    std::optional<QJsonArray> failedParts; // read only for an immediate result; none when empty
};
// The message of an upload that failed: "同步配件出错！", and on a line of its own the reason when there is one.
QString uploadFailureText(const QString &reason = {});

// Reads the upload reply. Refused, the reason as the outcome's text, when the platform did not accept the upload
// or the reply is broken (not JSON, JSON of another kind than expected, a failed-parts list that is neither an
// array nor an empty text): "msg" of a reply without success, "同步配件出错！" otherwise.
Result<BatchUploadResult> parseBatchUploadReply(const QByteArray &body);

// One answer of the job polling.
struct UploadPoll {
    QString resultCode; // "0": still running
    qint64 countOk = 0;
    qint64 countFail = 0;
    QJsonValue strList; // the failed parts as sent; read with uploadPollFailedParts once the job has ended
};
// Reads a poll reply. Refused, the reason as the outcome's text, when it is not a successful envelope whose
// "data" holds "resultcode" and whole-number counts: "msg" of a reply without success, "同步配件出错！" otherwise.
Result<UploadPoll> parseUploadPollReply(const QByteArray &body);
// The failed parts of an ended job: only with result code "2" and a list in "strlist" (none otherwise).
// Refused with "同步配件出错！" for a "strlist" that is neither an array nor an empty text. Read after the job's
// result was removed at the platform, so a bad list does not leave the job behind.
Result<std::optional<QJsonArray>> uploadPollFailedParts(const UploadPoll &poll);

// "本次上传总数：N条，\r成功：N条，\r失败：N条\r"
QString uploadSummaryText(qint64 total, qint64 ok, qint64 fail);

// True when some entry of the failed-parts list has a "partno" exactly equal to partNo.
bool isPartListed(const std::optional<QJsonArray> &failedParts, const QString &partNo);
