#pragma once

#include "core/PartUpload.h"
#include "platform/base/Outcome.h"
#include "platform/base/PartsTableModel.h"

#include <QJsonArray>
#include <QString>

#include <functional>
#include <optional>

class PartsGrid;
class QWidget;

// What a search form brings to the shared "同步配件" flow.
struct SearchFormUpload {
    // The dealer's shop number (the default upload item's "shopno") and user name (the form field "operator"),
    // from the session.
    QString shopNo;
    QString operatorName;
    // Runs after the selection test and before the options dialog; a stop refuses the selected rows.
    std::function<Outcome()> checkRows;
    // The items are those of rows loaded from a sheet (PartUploadWriter::writeSheetItem), not those of every
    // other source.
    bool sheetItems = false;
    // Marks the uploaded rows that the failed-parts list does not name and writes their state where the form
    // keeps it.
    std::function<void(const std::optional<QJsonArray> &failedParts, int syncType)> markRows;
    // The summary of an immediate result is shown also when no part failed.
    bool summaryWhenNoneFailed = false;
};

// "同步配件": the checked rows of parts go to the platform with the options the dealer picks; an asynchronous
// job is followed in the progress dialog. A refusal before the request (no checked row, the source's check)
// is returned, for the caller to show over form; the dealer's cancel of the options is a silent stop.
// The request runs off the GUI thread and this returns once it is under way: form takes no input until the
// upload has ended (its job included); a reply that fails is shown over form and nothing is written back.
// When form goes first, the request is cancelled and nothing of the upload follows.
Outcome runSearchFormUpload(QWidget *form, const PartsTableModel &parts, const SearchFormUpload &upload);

// The "data" field of the upload: the upload items of the checked rows, in the order they were checked, as
// one JSON array (its text is pure ASCII). A row whose number is text but no number stops it (PartUploadWriter).
Result<QByteArray> uploadDataText(const PartsTableModel &parts, const SearchFormUpload &upload,
                                  const PriceOptions &options);

// Gets true with the job's failed parts (none when it listed none) once the progress dialog has ended with OK,
// false otherwise.
using UploadJobEnded = std::function<void(bool ended, const std::optional<QJsonArray> &failedParts)>;
// Follows the upload job keyno in the progress dialog and returns at once; form takes no input meanwhile, the
// dialog (modal to the program, without a loop of its own) does. ended runs once form takes input again.
// When form goes first the dialog goes with it and ended never runs.
void followUploadJob(QWidget *form, const QString &keyno, int selRecordCount, UploadJobEnded ended);

// Marks every selected row that the list does not name with the state syncType + 1 and its text, then
// hands the part number and state to writeState (the source's own store). A stop of writeState ends the
// marking there and is the outcome; rows before it are marked everywhere, the failing row only in the
// grid, which is left on that row.
Outcome markUploadedRows(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                         const std::function<Outcome(const QString &partNo, int state)> &writeState);
// The same for a store that can turn a state down without raising: when storeState returns false, the row
// gets back the state and text it had before, so the grid never shows a state the store does not hold.
void markUploadedRowsWhereStored(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                                 const std::function<bool(const QString &partNo, int state)> &storeState);
