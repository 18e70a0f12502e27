#include "publishing/SearchFormUploadFlow.h"

#include "core/PartRow.h"
#include "gui/MainWindowPageList.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/FormPostWhileBusy.h"
#include "publishing/UploadOptionsDialog.h"
#include "publishing/UploadProgressDialog.h"

#include <algorithm>

namespace
{
// What follows the upload's answer, on the GUI thread, form taking input again.
void finishSearchFormUpload(QWidget *form, const SearchFormUpload &upload, int count, int syncType,
                            const FormPostReply &reply)
{
    const QString caption = QStringLiteral("提示");
    if (!reply.ok) {
        showMessage(form, uploadFailureText(reply.error), caption, MessageIcon::Warning);
        abortSilently();
    }
    BatchUploadResult result;
    QString message;
    if (!parseBatchUploadReply(reply.body, result, message)) {
        showMessage(form, message, caption, MessageIcon::Warning);
        abortSilently();
    }
    if (!result.keyNo.isEmpty()) {
        followUploadJob(form, result.keyNo, count,
                        [markRows = upload.markRows, syncType](bool ended, const std::optional<QJsonArray> &failed) {
                            if (ended)
                                markRows(failed, syncType);
                        });
        return;
    }
    if (result.failedParts || upload.summaryWhenNoneFailed) {
        const int failed = result.failedParts ? int(result.failedParts->size()) : 0;
        showMessage(form, uploadSummaryText(count, count - failed, failed), caption, MessageIcon::Warning);
    }
    upload.markRows(result.failedParts, syncType);
}
} // namespace

void runSearchFormUpload(QWidget *form, PartsGrid *grid, const SearchFormUpload &upload)
{
    if (grid->selectedCount() == 0) {
        showMessage(form, QStringLiteral("请选择要同步的记录！"), QStringLiteral("警告"), MessageIcon::Warning);
        abortSilently();
    }
    if (upload.checkRows)
        upload.checkRows();

    // Every upload starts from the dialog's defaults: it lives for this upload only.
    UploadOptionsDialog optionsDialog(form);
    if (optionsDialog.exec() != QDialog::Accepted)
        return;
    const UploadOptions options = readUploadOptions(optionsDialog);

    const int count = grid->selectedCount();
    auto request = std::make_unique<MultipartForm>();
    request->addFormField(QStringLiteral("operator"), upload.operatorName, QStringLiteral("UTF-8"),
                          QStringLiteral("8bit"));
    request->addFormField(QStringLiteral("data"), uploadDataText(grid, upload, options), QStringLiteral("UTF-8"),
                          QStringLiteral("8bit"));
    postFormWhileBusy(form, platformBaseUrl() + QStringLiteral("/uploadtool/parts/batchUploadPartByTool"),
                      std::move(request), [form, upload, count, syncType = options.isOnSale](FormPostReply reply) {
                          finishSearchFormUpload(form, upload, count, syncType, reply);
                      });
}

QString uploadDataText(const PartsGrid *grid, const SearchFormUpload &upload, const UploadOptions &options)
{
    const QList<int> selected = grid->selectedRows();
    // Every source gives the grid part rows, which go to the upload as they are; a row of another shape
    // gives its part-row fields by name.
    const QStringList &names = partRowFieldNames();
    const QStringList &fields = grid->rowFields();
    const bool partRows = fields.size() >= names.size() && std::equal(names.cbegin(), names.cend(), fields.cbegin());
    const auto partRow = [&](int index) {
        if (partRows)
            return grid->rows().at(index);
        PartRowValues row = emptyPartRow();
        for (int i = 0; i < names.size(); ++i)
            row[i] = grid->fieldValue(index, names.at(i));
        return row;
    };
    return jsonArrayOfItems(selected.size(), [&](qsizetype index) {
        const PartRowValues row = partRow(selected.at(index));
        return upload.item ? upload.item(row, options) : partUploadItem(row, options, upload.shopNo);
    });
}

void followUploadJob(QWidget *form, const QString &keyno, int selRecordCount, UploadJobEnded ended)
{
    // Without owner: a child window would be disabled with the form it belongs to. It goes when form goes,
    // its poll cancelled.
    auto *progress = new UploadProgressDialog(nullptr);
    progress->setTotalParts(selRecordCount);
    progress->m_keyNo = keyno;
    progress->setWindowModality(Qt::ApplicationModal);
    QObject::connect(form, &QObject::destroyed, progress, [progress] { delete progress; });
    auto busy = std::make_shared<BusyWindow>(form);
    QObject::connect(
        progress, &QDialog::finished, form,
        [progress, busy, ended = std::move(ended)](int result) mutable {
            const std::optional<QJsonArray> failedParts = progress->listedFailedParts;
            progress->deleteLater();
            busy.reset();
            runHandler([&] { ended(result == QDialog::Accepted, failedParts); });
        },
        Qt::SingleShotConnection);
    progress->show();
}

void markUploadedRows(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                      const std::function<void(const QString &partNo, int state)> &writeState)
{
    markUploadedRowsWhereStored(grid, failedParts, syncType, [&](const QString &partNo, int state) {
        writeState(partNo, state);
        return true;
    });
}

void markUploadedRowsWhereStored(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                                 const std::function<bool(const QString &partNo, int state)> &storeState)
{
    const int state = syncType + 1;
    const QString stateText = syncStateText(syncType != 0 ? 2 : 1);
    const QString stateField = QStringLiteral("QelSyncState");
    const QString textField = QStringLiteral("QelSyncStateDesc");
    for (int row : grid->selectedRows()) {
        const QString partNo = grid->fieldValue(row, QStringLiteral("PartNo")).toString();
        if (isPartListed(failedParts, partNo))
            continue;
        const QVariant oldState = grid->fieldValue(row, stateField);
        const QVariant oldText = grid->fieldValue(row, textField);
        grid->setFieldValue(row, stateField, state);
        grid->setFieldValue(row, textField, stateText);
        if (!storeState(partNo, state)) {
            grid->setFieldValue(row, stateField, oldState);
            grid->setFieldValue(row, textField, oldText);
        }
    }
}
