#include "publishing/SearchFormUploadFlow.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "publishing/uDataSyncConfig.h"
#include "publishing/uUpLoadProgress.h"
#include "shell/uPublicFunction.h"

#include <QScopeGuard>

void ExecuteSearchFormUpload(QWidget *form, TDBGridEh *grid, const TSearchFormUpload &upload)
{
    const QString caption = QStringLiteral("提示");
    if (grid->SelectedCount() == 0) {
        MessageBox(form, QStringLiteral("请选择要同步的记录！"), QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        Abort();
    }
    if (upload.CheckRows)
        upload.CheckRows();

    // Every upload starts from the dialog's defaults: it lives for this upload only.
    if (!FrmDataSyncConfig)
        FrmDataSyncConfig = new TFrmDataSyncConfig(form);
    const auto release = qScopeGuard([] {
        delete FrmDataSyncConfig.data();
        FrmDataSyncConfig = nullptr;
    });
    if (FrmDataSyncConfig->exec() != QDialog::Accepted)
        return;
    const TUploadOptions options = ReadUploadOptions(*FrmDataSyncConfig);

    const QList<TGridRecord> rows = SelectedRecords(grid);
    const int count = int(rows.size());
    QList<TJsonStringItem> items;
    for (const TGridRecord &row : rows)
        items.append(upload.Item ? upload.Item(row, options) : PartUploadItem(row, options, GlobalShopNo));

    auto request = std::make_unique<TMultipartForm>();
    request->AddFormField(QStringLiteral("operator"), GlobalUserName, QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    request->AddFormField(QStringLiteral("data"), JsonArrayOfItems(items), QStringLiteral("UTF-8"),
                          QStringLiteral("8bit"));
    QByteArray body;
    QString err;
    if (!PostMultipartForm(PlatformBaseUrl() + QStringLiteral("/uploadtool/parts/batchUploadPartByTool"),
                           std::move(request), body, err)) {
        MessageBox(form, UploadFailureText(err), caption, MB_OK | MB_ICONWARNING);
        Abort();
    }

    TBatchUploadResult result;
    QString message;
    if (!ParseBatchUploadReply(body, result, message)) {
        MessageBox(form, message, caption, MB_OK | MB_ICONWARNING);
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
        MessageBox(form, UploadSummaryText(count, count - failed, failed), caption, MB_OK | MB_ICONWARNING);
    }
    upload.MarkRows(result.FailedParts, options.IsSaling);
}

bool FollowUploadJob(const QString &keyno, int selRecordCount, std::optional<QJsonArray> &resultJsonArray)
{
    if (!FrmUpLoadProgress)
        FrmUpLoadProgress = new TFrmUpLoadProgress(nullptr);
    const auto release = qScopeGuard([] {
        delete FrmUpLoadProgress.data();
        FrmUpLoadProgress = nullptr;
    });
    FrmUpLoadProgress->SetTotalParts(selRecordCount);
    FrmUpLoadProgress->FKeyNo = keyno;
    if (FrmUpLoadProgress->exec() != QDialog::Accepted)
        return false;
    resultJsonArray = FrmUpLoadProgress->aResultJsonArray;
    return true;
}
