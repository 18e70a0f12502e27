#pragma once

#include "publishing/PartUpload.h"

#include <QJsonArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What a search form brings to the shared "同步配件" flow.
struct TSearchFormUpload {
    // Runs after the selection test and before the options dialog; aborts to refuse the selected rows.
    std::function<void()> CheckRows;
    // The upload item of one selected row; when empty, PartUploadItem with the dealer's shop number.
    std::function<TJsonStringItem(const TGridRecord &row, const TUploadOptions &options)> Item;
    // Marks the uploaded rows that the failed-parts list does not name and writes their state where the form
    // keeps it.
    std::function<void(const std::optional<QJsonArray> &failedParts, int syncType)> MarkRows;
    // The summary of an immediate result is shown also when no part failed.
    bool SummaryWhenNoneFailed = false;
};

// "同步配件": the selected rows of grid go to the platform with the options the dealer picks; an asynchronous
// job is followed in the progress dialog. Refusals are shown over form and end in Abort().
void ExecuteSearchFormUpload(QWidget *form, TDBGridEh *grid, const TSearchFormUpload &upload);

// The "data" field of the upload: the upload items of the grid's selected rows, in selection order, as one
// JSON array.
QString UploadDataText(const TDBGridEh *grid, const TSearchFormUpload &upload, const TUploadOptions &options);

// Follows the upload job keyno in the progress dialog; true with the job's failed parts (none when it listed
// none) once it has ended with OK, false otherwise.
bool FollowUploadJob(const QString &keyno, int selRecordCount, std::optional<QJsonArray> &resultJsonArray);
