#include "publishing/SearchFormUploadFlow.h"

#include "core/PartRow.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "publishing/uDataSyncConfig.h"
#include "publishing/uUpLoadProgress.h"
#include "shell/uPublicFunction.h"

void ExecuteSearchFormUpload(QWidget *form, TDBGridEh *grid, const TSearchFormUpload &upload)
{
    const QString caption = QStringLiteral("提示");
    if (grid->SelectedCount() == 0) {
        ShowMessage(form, QStringLiteral("请选择要同步的记录！"), QStringLiteral("警告"), MessageIcon::Warning);
        Abort();
    }
    if (upload.CheckRows)
        upload.CheckRows();

    // Every upload starts from the dialog's defaults: it lives for this upload only.
    TFrmDataSyncConfig optionsDialog(form);
    if (optionsDialog.exec() != QDialog::Accepted)
        return;
    const TUploadOptions options = ReadUploadOptions(optionsDialog);

    const int count = grid->SelectedCount();
    auto request = std::make_unique<TMultipartForm>();
    request->AddFormField(QStringLiteral("operator"), upload.Operator, QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    request->AddFormField(QStringLiteral("data"), UploadDataText(grid, upload, options), QStringLiteral("UTF-8"),
                          QStringLiteral("8bit"));
    QByteArray body;
    QString err;
    if (!PostMultipartForm(PlatformBaseUrl() + QStringLiteral("/uploadtool/parts/batchUploadPartByTool"),
                           std::move(request), body, err)) {
        ShowMessage(form, UploadFailureText(err), caption, MessageIcon::Warning);
        Abort();
    }

    TBatchUploadResult result;
    QString message;
    if (!ParseBatchUploadReply(body, result, message)) {
        ShowMessage(form, message, caption, MessageIcon::Warning);
        Abort();
    }
    if (!result.KeyNo.isEmpty()) {
        std::optional<QJsonArray> failedParts;
        if (FollowUploadJob(result.KeyNo, count, failedParts))
            upload.MarkRows(failedParts, options.IsSaling);
        return;
    }
    if (result.FailedParts || upload.SummaryWhenNoneFailed) {
        const int failed = result.FailedParts ? int(result.FailedParts->size()) : 0;
        ShowMessage(form, UploadSummaryText(count, count - failed, failed), caption, MessageIcon::Warning);
    }
    upload.MarkRows(result.FailedParts, options.IsSaling);
}

QString UploadDataText(const TDBGridEh *grid, const TSearchFormUpload &upload, const TUploadOptions &options)
{
    const QList<int> selected = grid->SelectedRows();
    const QList<TGridRecord> &rows = grid->Rows();
    return JsonArrayOfItems(selected.size(), [&](qsizetype index) {
        const TGridRecord &row = rows.at(selected.at(index));
        return upload.Item ? upload.Item(row, options) : PartUploadItem(row, options, upload.ShopNo);
    });
}

bool FollowUploadJob(const QString &keyno, int selRecordCount, std::optional<QJsonArray> &resultJsonArray)
{
    TFrmUpLoadProgress progress(nullptr);
    progress.SetTotalParts(selRecordCount);
    progress.FKeyNo = keyno;
    if (progress.exec() != QDialog::Accepted)
        return false;
    resultJsonArray = progress.aResultJsonArray;
    return true;
}

void MarkUploadedRows(TDBGridEh *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                      const std::function<void(const QString &partNo, int state)> &writeState)
{
    MarkUploadedRowsWhereStored(grid, failedParts, syncType, [&](const QString &partNo, int state) {
        writeState(partNo, state);
        return true;
    });
}

void MarkUploadedRowsWhereStored(TDBGridEh *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                                 const std::function<bool(const QString &partNo, int state)> &storeState)
{
    const int state = syncType + 1;
    const QString stateText = QelSyncStateText(syncType != 0 ? 2 : 1);
    const QString stateField = QStringLiteral("QelSyncState");
    const QString textField = QStringLiteral("QelSyncStateDesc");
    for (int row : grid->SelectedRows()) {
        const QString partNo = RowText(grid->Rows().at(row), QStringLiteral("PartNo"));
        if (IsPartListed(failedParts, partNo))
            continue;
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
