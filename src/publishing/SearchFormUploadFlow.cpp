#include "publishing/SearchFormUploadFlow.h"

#include "core/PartRow.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/FormPostWhileBusy.h"
#include "publishing/UploadOptionsDialog.h"
#include "publishing/UploadProgressDialog.h"

namespace
{
// What follows the upload's answer, on the GUI thread, form taking input again. A reply that fails says why,
// and nothing is written back.
Outcome finishSearchFormUpload(QWidget *form, const SearchFormUpload &upload, int count, int syncType,
                               const RequestReply &reply)
{
    const QString caption = QStringLiteral("提示");
    if (!reply.goesOn())
        return Outcome::message(uploadFailureText(failureText(reply)), caption, MessageIcon::Warning);
    const Result<BatchUploadResult> result = parseBatchUploadReply(*reply);
    if (!result.goesOn())
        return Outcome::message(result.outcome().text(), caption, MessageIcon::Warning);
    if (!result->keyNo.isEmpty()) {
        followUploadJob(form, result->keyNo, count,
                        [markRows = upload.markRows, syncType](bool ended, const std::optional<QJsonArray> &failed) {
                            if (ended)
                                markRows(failed, syncType);
                        });
        return Outcome::goOn();
    }
    if (result->failedParts || upload.summaryWhenNoneFailed) {
        const int failed = result->failedParts ? int(result->failedParts->size()) : 0;
        showMessage(form, uploadSummaryText(count, count - failed, failed), caption, MessageIcon::Warning);
    }
    upload.markRows(result->failedParts, syncType);
    return Outcome::goOn();
}
} // namespace

Outcome runSearchFormUpload(QWidget *form, const PartsTableModel &parts, const SearchFormUpload &upload)
{
    if (parts.checkedCount() == 0)
        return Outcome::message(QStringLiteral("请选择要同步的记录！"), QStringLiteral("警告"), MessageIcon::Warning);
    if (upload.checkRows)
        if (Outcome checked = upload.checkRows(); !checked.goesOn())
            return checked;

    // Every upload starts from the dialog's defaults: it lives for this upload only.
    UploadOptionsDialog optionsDialog(form);
    if (optionsDialog.exec() != QDialog::Accepted)
        return Outcome::stop();
    const PriceOptions options = optionsDialog.options();

    const int count = parts.checkedCount();
    auto request = std::make_unique<MultipartForm>();
    request->addFormField(QStringLiteral("operator"), upload.operatorName, QStringLiteral("UTF-8"),
                          QStringLiteral("8bit"));
    const Result<QByteArray> data = uploadDataText(parts, upload, options);
    if (!data.goesOn())
        return data.outcome();
    request->addUtf8FormField(QStringLiteral("data"), *data);
    postFormWhileBusy(form, platformBaseUrl() + QStringLiteral("/uploadtool/parts/batchUploadPartByTool"),
                      std::move(request), [form, upload, count, syncType = options.isOnSale](RequestReply reply) {
                          carryOn(finishSearchFormUpload(form, upload, count, syncType, reply), form);
                      });
    return Outcome::goOn();
}

Result<QByteArray> uploadDataText(const PartsTableModel &parts, const SearchFormUpload &upload,
                                  const PriceOptions &options)
{
    const QList<int> &selected = parts.checkedRows();
    const QList<GridRow> &rows = parts.rows();
    // Every source gives the grid part rows; a grid of other rows gives its part-row fields by name.
    const PartUploadWriter items(options, upload.shopNo, parts.rowFields());
    const auto writeItem = [&](JsonWriter &out, int row) {
        return upload.sheetItems ? items.writeSheetItem(out, rows.at(row)) : items.writeItem(out, rows.at(row));
    };
    JsonWriter out;
    out.beginArray();
    if (!selected.isEmpty()) {
        // Room for all items by the size of the first, with a margin: a large text is then written without
        // being moved, and what is not written takes no memory.
        if (Outcome written = writeItem(out, selected.first()); !written.goesOn())
            return written;
        out.reserve(out.size() * selected.size() * 2 + 1024);
        for (qsizetype i = 1; i < selected.size(); ++i)
            if (Outcome written = writeItem(out, selected.at(i)); !written.goesOn())
                return written;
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
            ended(result == QDialog::Accepted, failedParts);
        },
        Qt::SingleShotConnection);
    progress->show();
}

namespace
{
// Marks the rows as markUploadedRows says; storeState tells whether the store holds the state (false puts the
// row's state back) or stops the marking.
Outcome markRows(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                 const std::function<Result<bool>(const QString &partNo, int state)> &storeState)
{
    PartsTableModel &parts = *grid->partsModel();
    const int state = syncType + 1;
    const QString stateText = syncStateText(syncType != 0 ? 2 : 1);
    const QString stateField = QStringLiteral("QelSyncState");
    const QString textField = QStringLiteral("QelSyncStateDesc");
    // A copy: what the store runs must not change the rows marked.
    const QList<int> checked = parts.checkedRows();
    for (int row : checked) {
        const QString partNo = parts.fieldValue(row, QStringLiteral("PartNo")).toString();
        if (isPartListed(failedParts, partNo))
            continue;
        const QVariant oldState = parts.fieldValue(row, stateField);
        const QVariant oldText = parts.fieldValue(row, textField);
        parts.setFieldValue(row, stateField, state);
        parts.setFieldValue(row, textField, stateText);
        const Result<bool> stored = storeState(partNo, state);
        if (!stored.goesOn()) {
            // The dealer finds the row whose state could not be written where the error leaves the grid.
            grid->setCurrentRow(row);
            return stored.outcome();
        }
        if (!*stored) {
            parts.setFieldValue(row, stateField, oldState);
            parts.setFieldValue(row, textField, oldText);
        }
    }
    return Outcome::goOn();
}
} // namespace

Outcome markUploadedRows(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                         const std::function<Outcome(const QString &partNo, int state)> &writeState)
{
    return markRows(grid, failedParts, syncType, [&](const QString &partNo, int state) -> Result<bool> {
        if (Outcome written = writeState(partNo, state); !written.goesOn())
            return written;
        return true;
    });
}

void markUploadedRowsWhereStored(PartsGrid *grid, const std::optional<QJsonArray> &failedParts, int syncType,
                                 const std::function<bool(const QString &partNo, int state)> &storeState)
{
    // A store that answers yes or no never stops the marking.
    static_cast<void>(markRows(grid, failedParts, syncType, [&](const QString &partNo, int state) -> Result<bool> {
        return storeState(partNo, state);
    }));
}
