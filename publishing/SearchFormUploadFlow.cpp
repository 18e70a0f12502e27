/*
 * Runs the shared parts upload of the search forms. It checks the selection, asks for upload
 * options and posts the selected rows as one multipart form. Back on the GUI thread, it either
 * follows an asynchronous job in a progress dialog or marks the rows at once. The SearchFormUpload
 * value carries the form's hooks: a row check, a custom item builder and MarkRows, which gets the
 * failed-parts list and the sync type. MarkUploadedRowsWhereStored writes the new state into each
 * selected row the list does not name, and puts the old values back where storing fails.
 */
#include "publishing/SearchFormUploadFlow.h"

#include "core/PartRow.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/FormPostWhileBusy.h"
#include "publishing/UploadOptionsDialog.h"
#include "publishing/UploadProgressDialog.h"

#include <algorithm>

namespace
{
// What follows the upload's answer, on the GUI thread, form taking input again.
void FinishSearchFormUpload(QWidget *form, const SearchFormUpload &upload, int count, int syncType,
                            const FormPostReply &reply)
{
    const QString caption = QStringLiteral("提示");
    // A failed post, or a body that does not parse, shows the warning and ends with Abort(); no
    // row is marked.
    if (!reply.Ok) {
        ShowMessage(form, UploadFailureText(reply.Error), caption, MessageIcon::Warning);
        Abort();
    }
    BatchUploadResult result;
    QString message;
    if (!ParseBatchUploadReply(reply.Body, result, message)) {
        ShowMessage(form, message, caption, MessageIcon::Warning);
        Abort();
    }
    // A job key means the platform works asynchronously. Rows are marked only when the progress
    // dialog ends accepted, with the failed parts it collected.
    if (!result.KeyNo.isEmpty()) {
        FollowUploadJob(form, result.KeyNo, count,
                        [markRows = upload.MarkRows, syncType](bool ended, const std::optional<QJsonArray> &failed) {
                            if (ended)
                                markRows(failed, syncType);
                        });
        return;
    }
    if (result.FailedParts || upload.SummaryWhenNoneFailed) {
        // Example: 10 selected rows with 3 failed parts calls UploadSummaryText(10, 7, 3). Without
        // a failed list the count is 0, and the summary appears only when the form asks for it.
        const int failed = result.FailedParts ? int(result.FailedParts->size()) : 0;
        ShowMessage(form, UploadSummaryText(count, count - failed, failed), caption, MessageIcon::Warning);
    }
    // The immediate result marks rows whether or not a summary was shown.
    upload.MarkRows(result.FailedParts, syncType);
}
} // namespace

void ExecuteSearchFormUpload(QWidget *form, PartsGrid *grid, const SearchFormUpload &upload)
{
    // An empty selection is refused before the form's own check and before the options dialog.
    if (grid->SelectedCount() == 0) {
        ShowMessage(form, QStringLiteral("请选择要同步的记录！"), QStringLiteral("警告"), MessageIcon::Warning);
        Abort();
    }
    if (upload.CheckRows)
        upload.CheckRows();

    // Every upload starts from the dialog's defaults: it lives for this upload only.
    UploadOptionsDialog optionsDialog(form);
    // Cancelling the options dialog ends the upload quietly, without Abort().
    if (optionsDialog.exec() != QDialog::Accepted)
        return;
    const UploadOptions options = ReadUploadOptions(optionsDialog);

    // The count is read after CheckRows and the dialog. It is the total that both the summary and
    // the progress dialog use.
    const int count = grid->SelectedCount();
    auto request = std::make_unique<MultipartForm>();
    request->AddFormField(QStringLiteral("operator"), upload.Operator, QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    request->AddFormField(QStringLiteral("data"), UploadDataText(grid, upload, options), QStringLiteral("UTF-8"),
                          QStringLiteral("8bit"));
    PostFormWhileBusy(form, PlatformBaseUrl() + QStringLiteral("/uploadtool/parts/batchUploadPartByTool"),
                      std::move(request), [form, upload, count, syncType = options.IsOnSale](FormPostReply reply) {
                          FinishSearchFormUpload(form, upload, count, syncType, reply);
                      });
}

QString UploadDataText(const PartsGrid *grid, const SearchFormUpload &upload, const UploadOptions &options)
{
    const QList<int> selected = grid->SelectedRows();
    // Every source gives the grid part rows, which go to the upload as they are; a row of another shape
    // gives its part-row fields by name.
    const QStringList &names = PartRowFieldNames();
    const QStringList &fields = grid->RowFields();
    // Grid rows go out whole only when the grid's leading fields match the part-row names in
    // order. Extra trailing fields are allowed.
    const bool partRows = fields.size() >= names.size() && std::equal(names.cbegin(), names.cend(), fields.cbegin());
    const auto partRow = [&](int index) {
        if (partRows)
            return grid->Rows().at(index);
        // Otherwise each part-row field is read by name from the grid, starting from an empty part
        // row.
        PartRowValues row = EmptyPartRow();
        for (int i = 0; i < names.size(); ++i)
            row[i] = grid->FieldValue(index, names.at(i));
        return row;
    };
    return JsonArrayOfItems(selected.size(), [&](qsizetype index) {
        const PartRowValues row = partRow(selected.at(index));
        // A form's Item hook replaces the default builder for every row; the default uses the
        // upload's shop number.
        return upload.Item ? upload.Item(row, options) : PartUploadItem(row, options, upload.ShopNo);
    });
}

void FollowUploadJob(QWidget *form, const QString &keyno, int selRecordCount, UploadJobEnded ended)
{
    // Without owner: a child window would be disabled with the form it belongs to. It goes when form goes,
    // its poll cancelled.
    auto *progress = new UploadProgressDialog(nullptr);
    progress->SetTotalParts(selRecordCount);
    progress->m_keyNo = keyno;
    progress->setWindowModality(Qt::ApplicationModal);
    QObject::connect(form, &QObject::destroyed, progress, [progress] { delete progress; });
    // The busy window lives as long as the finished handler holds it, and is released when the
    // dialog finishes.
    auto busy = std::make_shared<BusyWindow>(form);
    QObject::connect(
        progress, &QDialog::finished, form,
        [progress, busy, ended = std::move(ended)](int result) mutable {
            // The failed parts are copied before deleteLater, so the handler below keeps them
            // after the dialog is gone.
            const std::optional<QJsonArray> failedParts = progress->aResultJsonArray;
            progress->deleteLater();
            busy.reset();
            // An accepted dialog passes true. Any other result passes false, together with
            // whatever list the dialog holds.
            RunHandler([&] { ended(result == QDialog::Accepted, failedParts); });
        },
        Qt::SingleShotConnection);
    progress->show();
}

void MarkUploadedRows(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                      const std::function<void(const QString &partNo, int state)> &writeState)
{
    // Storing always reports success here, so no row is rolled back; writeState may still throw.
    MarkUploadedRowsWhereStored(grid, failedParts, syncType, [&](const QString &partNo, int state) {
        writeState(partNo, state);
        return true;
    });
}

void MarkUploadedRowsWhereStored(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                                 const std::function<bool(const QString &partNo, int state)> &storeState)
{
    // Example: syncType 0 stores state 1 with the text of code 1. syncType 1 stores state 2 with
    // the text of code 2. syncType 2 stores state 3, but still with the text of code 2.
    const int state = syncType + 1;
    const QString stateText = SyncStateText(syncType != 0 ? 2 : 1);
    const QString stateField = QStringLiteral("QelSyncState");
    const QString textField = QStringLiteral("QelSyncStateDesc");
    for (int row : grid->SelectedRows()) {
        const QString partNo = grid->FieldValue(row, QStringLiteral("PartNo")).toString();
        if (IsPartListed(failedParts, partNo))
            continue;
        // The old values are kept so that a row whose store fails goes back to what it showed.
        const QVariant oldState = grid->FieldValue(row, stateField);
        const QVariant oldText = grid->FieldValue(row, textField);
        grid->SetFieldValue(row, stateField, state);
        grid->SetFieldValue(row, textField, stateText);
        if (!storeState(partNo, state)) {
            grid->SetFieldValue(row, stateField, oldState);
            grid->SetFieldValue(row, textField, oldText);
        }
    }
}
