// The write-back of the ERP database search forms after "同步配件": the new publication state goes to the grid
// and to the ERP database.
#include "publishing/uSearchTargetDataForErp.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/ErpStatements.h"
#include "core/PartUpload.h"
#include "core/Session.h"
#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "publishing/SearchFormUploadFlow.h"

void TFrmBaseSearchTargetData::AfterUploadPartSearchResult(const QString &keyno, int selRecordCount,
                                                           TUploadJobEnded ended)
{
    FollowUploadJob(this, keyno, selRecordCount, std::move(ended));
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
    upload.ShopNo = FSession.shopNo();
    upload.Operator = FSession.userName();
    upload.MarkRows = [this](const std::optional<QJsonArray> &failedParts, int syncType) {
        AfterUploadPartCallBack(failedParts, syncType);
    };
    ExecuteSearchFormUpload(this, ui->DBGrdEhSearchPart, upload);
}
