#pragma once

#include "core/JsonWriter.h"
#include "core/OnlineErpService.h"
#include "core/PartUpload.h"
#include "core/PriceOptions.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlRecord>
#include <QString>

#include <memory>

class MultipartForm;

// One part as read from the source: its key, its stock as text and as a number, and the values of the two
// chosen price columns (0 where no column is chosen or its text is empty).
struct AutoSyncPart {
    QString partNo;
    QString amountText;
    double stock = 0;
    double platformPrice = 0;
    double circlePrice = 0;
};

inline constexpr char AutoSyncPath[] = "/uploadtool/parts/autoSyncPartStockByTool";

// The item of one part of the shop shopNo, keys in the platform's order; "issaling" "-1" only when withIsSaling.
JsonStringItem autoSyncItem(const PriceOptions &options, const QString &shopNo, const AutoSyncPart &part,
                            bool withIsOnSale, QChar decimalSeparator = userDecimalSeparator());
// The part of a row of the automatic publishing statement. A stock or price that is not a number, or a column the
// item needs that is missing (erpColumnValue), stops with the reason as a default error.
Result<AutoSyncPart> autoSyncPartOfRecord(const QSqlRecord &row, const PriceOptions &options);
// A row of the online service's parts page. A value the item needs that is missing or is not a number stops
// with the reason as a default error.
Result<AutoSyncPart> autoSyncPartOfOnlineRow(const QJsonValue &row, const PriceOptions &options);

// The request of one batch: "operator" and "data", both UTF-8 8bit.
std::unique_ptr<MultipartForm> autoSyncForm(const QString &userName, const QString &data);
// The online service's page request of parts in state 1 or 2 (its filter value 4), 500 a page.
std::unique_ptr<MultipartForm> onlinePartsPageForm(const QString &stockNo, const QString &compNo, int page);

// A page reply of the online service. Stops with a default error, a text for the dealer, when it is not a JSON
// object with "success" and "root", "success" is not the literal true, or "root" is not an array. With
// readTotal, total is the text of "total" as an integer (the same stop when it is missing or not an integer).
Result<OnlinePartsPage> parseOnlinePartsPage(const QByteArray &body, bool readTotal);
