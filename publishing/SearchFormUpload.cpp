// The upload of the ERP database search forms: "同步配件" with its options dialog, the platform request,
// the job progress and the write-back of the publication state.
#include "publishing/uSearchTargetDataForErp.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "publishing/ErpStatements.h"
#include "publishing/PartUpload.h"
#include "publishing/SearchFormUploadFlow.h"
#include "shell/uPublicFunction.h"

bool TFrmBaseSearchTargetData::AfterUploadPartSearchResult(const QString &keyno, int selRecordCount,
                                                           std::optional<QJsonArray> &resultJsonArray)
{
    return FollowUploadJob(keyno, selRecordCount, resultJsonArray);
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
    TSearchFormUpload upload;
    upload.Item = [](const TGridRecord &row, const TUploadOptions &options) {
        return PartUploadItem(row, options, GlobalShopNo);
    };
    upload.MarkRows = [this](const std::optional<QJsonArray> &failedParts, int syncType) {
        AfterUploadPartCallBack(failedParts, syncType);
    };
    ExecuteSearchFormUpload(this, ui->DBGrdEhSearchPart, upload);
}
