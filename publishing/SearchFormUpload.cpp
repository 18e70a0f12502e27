// The write-back of the ERP database search forms after "同步配件": the new publication state goes to the grid
// and to the ERP database.
#include "publishing/ErpSearchForm.h"

#include "ui_SearchForm.h"

#include "core/ErpStatements.h"
#include "core/PartUpload.h"
#include "core/Session.h"
#include "publishing/ErpConnection.h"
#include "publishing/ErpFormQueries.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchPanel.h"

void SearchForm::AfterUploadPartSearchResult(const QString &keyno, int selRecordCount,
                                                           TUploadJobEnded ended)
{
    FollowUploadJob(this, keyno, selRecordCount, std::move(ended));
}

void SearchForm::AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType)
{
    // The statements run on the worker of the shared connection, in the order the rows are marked; the rows
    // are marked once they are back, up to the row whose statement failed, as if each had been written as
    // it was marked.
    const QString softType = ui->erpProductEdit->text();
    const int state = syncType + 1;
    QStringList statements;
    const PartsGrid *grid = ui->partsView;
    for (int row : grid->SelectedRows()) {
        const QString partNo = RowText(grid->Rows().at(row), QStringLiteral("PartNo"));
        if (!IsPartListed(aJsonArray, partNo))
            statements << ErpWriteBackStatement(softType, state, partNo);
    }
    RunOnConnection<TErpStatementsRun>(
        this, Worker(), [statements](DbConnection &connection) { return RunErpStatements(connection, statements); },
        [this, aJsonArray, syncType](TErpStatementsRun run) {
            int done = 0;
            MarkUploadedRows(ui->partsView, aJsonArray, syncType, [&](const QString &, int) {
                if (done++ == run.Written && run.Error)
                    std::rethrow_exception(run.Error);
            });
        });
}
