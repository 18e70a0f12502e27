#pragma once

#include "core/JsonWriter.h"
#include "core/PartRow.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

// ---- Numbers sent as text ----

// The decimal separator of the user's regional settings.
QChar userDecimalSeparator();
// A computed number in the general format: at most 15 significant digits, no trailing zeros, no thousands
// separators, "0" for zero; fixed notation from 0.00001 up to 15 integer digits, otherwise scientific with an
// "E" exponent ("1.5E20", "1E-6").
QString formatFloat(double value, QChar decimalSeparator = userDecimalSeparator());
// A decimal field's value as its decimal text without trailing zeros ("12.000000" -> "12", ".5" -> "0.5");
// empty for null.
QString formatDecimalField(const QVariant &value, QChar decimalSeparator = userDecimalSeparator());
// A field's value as a number for a calculation; 0 when null or its text is empty.
double fieldNumber(const QVariant &value);
// Text typed by the dealer as a number in the user's regional format; raises Exception when it is not one.
double userNumberFromText(const QString &text);
// The same with the user's number format taken once (userNumberLocale) for many texts.
double userNumberFromText(const QString &text, const QLocale &locale);
// The user's regional number format, group separators refused.
QLocale userNumberLocale();
// The user's number format taken once for the many numbers of a sheet.
struct UserNumberFormat {
    QLocale locale = userNumberLocale();
    QChar decimalPoint = userDecimalSeparator();
};
double userNumberFromText(const QString &text, const UserNumberFormat &format);

// ---- The upload of selected rows ----

// What the upload options dialog gave.
struct UploadOptions {
    int isOnSale = 0;              // 0 upload only, 1 upload and put on sale
    int platformPriceShowType = 0; // 0 shown, 1 hidden
    double platformPriceRate = 1;
    QString platformPriceField; // "SalePrice1".."SalePrice5"; empty when hidden
    int circlePriceShowType = 0;
    double circlePriceRate = 1;
    QString circlePriceField;
    int stockShowType = 0; // 0 real stock, 1 hidden
};

// A field of a part row as text; empty when the field is null or missing.
QString rowText(const PartRowValues &row, const QString &field);

// The upload item of one part row, every value a string, keys in the platform's order.
JsonStringItem partUploadItem(const PartRowValues &row, const UploadOptions &options, const QString &shopNo,
                              QChar decimalSeparator = userDecimalSeparator());

// What an accepted batch upload answered: a job key (asynchronous) or the failed parts (immediate).
struct BatchUploadResult {
    QString keyNo;
    std::optional<QJsonArray> failedParts; // read only for an immediate result; none when empty
};
// The message of an upload that failed: "同步配件出错！", and on a line of its own the reason when there is one.
QString uploadFailureText(const QString &reason = {});

// Checks the upload reply. False with the message to show when the platform did not accept the upload or the
// reply is broken (not JSON, JSON of another kind than expected, a failed-parts list that is neither an array
// nor an empty text): "msg" of a reply without success, "同步配件出错！" otherwise.
bool parseBatchUploadReply(const QByteArray &body, BatchUploadResult &result, QString &message);

// One answer of the job polling.
struct UploadPoll {
    QString resultCode; // "0": still running
    qint64 countOk = 0;
    qint64 countFail = 0;
    QJsonValue strList; // the failed parts as sent; read with uploadPollFailedParts once the job has ended
};
// Reads a poll reply. False with the message to show when it is not a successful envelope whose "data" holds
// "resultcode" and whole-number counts: "msg" of a reply without success, "同步配件出错！" otherwise.
bool parseUploadPollReply(const QByteArray &body, UploadPoll &poll, QString &message);
// The failed parts of an ended job: only with result code "2" and a list in "strlist" (none otherwise).
// False for a "strlist" that is neither an array nor an empty text. Read after the job's result was removed
// at the platform, so a bad list does not leave the job behind.
bool uploadPollFailedParts(const UploadPoll &poll, std::optional<QJsonArray> &failedParts);

// "本次上传总数：N条，\r成功：N条，\r失败：N条\r"
QString uploadSummaryText(qint64 total, qint64 ok, qint64 fail);

// True when some entry of the failed-parts list has a "partno" exactly equal to partNo.
bool isPartListed(const std::optional<QJsonArray> &failedParts, const QString &partNo);
