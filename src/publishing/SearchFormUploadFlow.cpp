#include "publishing/SearchFormUploadFlow.h"

#include "core/PartRow.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "platform/base/Abort.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/FormPostWhileBusy.h"
#include "publishing/UploadOptionsDialog.h"
#include "publishing/UploadProgressDialog.h"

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
    if (upload.checkRows && !carryOn(upload.checkRows(), form))
        return;

    // Every upload starts from the dialog's defaults: it lives for this upload only.
    UploadOptionsDialog optionsDialog(form);
    if (optionsDialog.exec() != QDialog::Accepted)
        return;
    const PriceOptions options = optionsDialog.options();

    const int count = grid->selectedCount();
    auto request = std::make_unique<MultipartForm>();
    request->addFormField(QStringLiteral("operator"), upload.operatorName, QStringLiteral("UTF-8"),
                          QStringLiteral("8bit"));
    request->addUtf8FormField(QStringLiteral("data"), uploadDataText(grid, upload, options));
    postFormWhileBusy(form, platformBaseUrl() + QStringLiteral("/uploadtool/parts/batchUploadPartByTool"),
                      std::move(request), [form, upload, count, syncType = options.isOnSale](FormPostReply reply) {
                          finishSearchFormUpload(form, upload, count, syncType, reply);
                      });
}

QByteArray uploadDataText(const PartsGrid *grid, const SearchFormUpload &upload, const PriceOptions &options)
{
    const QList<int> selected = grid->selectedRows();
    const QList<GridRow> &rows = grid->rows();
    // Every source gives the grid part rows; a grid of other rows gives its part-row fields by name.
    const PartUploadWriter items(options, upload.shopNo, grid->rowFields());
    const auto writeItem = [&](JsonWriter &out, int row) {
        if (upload.sheetItems)
            items.writeSheetItem(out, rows.at(row));
        else
            items.writeItem(out, rows.at(row));
    };
    JsonWriter out;
    out.beginArray();
    if (!selected.isEmpty()) {
        // Room for all items by the size of the first, with a margin: a large text is then written without
        // being moved, and what is not written takes no memory.
        writeItem(out, selected.first());
        out.reserve(out.size() * selected.size() * 2 + 1024);
        for (qsizetype i = 1; i < selected.size(); ++i)
            writeItem(out, selected.at(i));
    }
    out.endArray();
    return out.take();
}

void followUploadJob(QWidget *form, const QString &keyno, int selRecordCount, UploadJobEnded ended)
{
    // Without owner: a child window would be disabled with the form it belongs to. It goes when form goes,
    // its poll cancelled.
    // The form waits; made before the dialog is tied to the form's end, so that a form that goes is left
    // alone before the dialog (and with it this) goes.
    auto busy = std::make_shared<BusyWindow>(form);
    auto *progress = new UploadProgressDialog(nullptr);
    progress->setTotalParts(selRecordCount);
    progress->m_keyNo = keyno;
    progress->setWindowModality(Qt::ApplicationModal);
    QObject::connect(form, &QObject::destroyed, progress, [progress] { delete progress; });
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
