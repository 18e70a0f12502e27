// The upload of the ERP database search forms: "同步配件" with its options dialog, the platform request,
// the job progress and the write-back of the publication state.
#include "publishing/uSearchTargetDataForErp.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "publishing/ErpStatements.h"
#include "publishing/PartUpload.h"
#include "publishing/uDataSyncConfig.h"
#include "publishing/uUpLoadProgress.h"
#include "shell/uPublicFunction.h"

#include <QScopeGuard>

bool TFrmBaseSearchTargetData::AfterUploadPartSearchResult(const QString &keyno, int selRecordCount,
                                                           std::optional<QJsonArray> &resultJsonArray)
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

void TFrmBaseSearchTargetData::AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType)
{
    const QString softType = ui->rzEditSoftType->text();
    TFDConnection *connection = FDQueryCommon->Connection();
    MarkUploadedRows(ui->DBGrdEhSearchPart, aJsonArray, syncType, [&](const QString &partNo, int state) {
        const QString statement = ErpWriteBackStatement(softType, state, partNo);
        if (statement.isEmpty())
            return;
        TFDQuery query(nullptr, connection);
        query.ExecSQL(statement);
    });
}

void TFrmSearchTargetDataForErp::actBatchSyncExecute()
{
    TDBGridEh *grid = ui->DBGrdEhSearchPart;
    if (grid->SelectedCount() == 0) {
        MessageBox(this, QStringLiteral("请选择要同步的记录！"), QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        Abort();
    }
    // Every upload starts from the dialog's defaults: it lives for this upload only.
    if (!FrmDataSyncConfig)
        FrmDataSyncConfig = new TFrmDataSyncConfig(this);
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
        items.append(PartUploadItem(row, options, GlobalShopNo));

    auto form = std::make_unique<TMultipartForm>();
    form->AddFormField(QStringLiteral("operator"), GlobalUserName, QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    form->AddFormField(QStringLiteral("data"), JsonArrayOfItems(items), QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    QByteArray body;
    QString err;
    if (!PostMultipartForm(PlatformBaseUrl() + QStringLiteral("/uploadtool/parts/batchUploadPartByTool"),
                           std::move(form), body, err))
        return;

    TBatchUploadResult result;
    QString message;
    if (!ParseBatchUploadReply(body, result, message)) {
        MessageBox(this, message, QStringLiteral("提示"), MB_OK | MB_ICONWARNING);
        Abort();
    }
    if (!result.KeyNo.isEmpty()) {
        std::optional<QJsonArray> failedParts;
        if (AfterUploadPartSearchResult(result.KeyNo, count, failedParts))
            AfterUploadPartCallBack(failedParts, options.IsSaling);
        return;
    }
    if (result.FailedParts) {
        const int failed = int(result.FailedParts->size());
        MessageBox(this, UploadSummaryText(count, count - failed, failed), QStringLiteral("提示"),
                   MB_OK | MB_ICONWARNING);
    }
    AfterUploadPartCallBack(result.FailedParts, options.IsSaling);
}
