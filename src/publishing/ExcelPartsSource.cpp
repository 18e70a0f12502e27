#include "publishing/ExcelPartsSource.h"

#include "ui_ExcelSearchForm.h"

#include "core/ExcelPartSheet.h"
#include "core/WorkDatabase.h"
#include "core/WorkPartsStore.h"
#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/SearchForm.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"

#include <QScopeGuard>

#include <algorithm>

ExcelPartsSource::ExcelPartsSource(QWidget *form, Ui::ExcelSearchForm *ui)
    : m_workParts(std::make_unique<WorkPartsStore>()), m_form(form), ui(ui)
{
    templateTargetPicker.kind = FileDialogKind::Save;
    templateTargetPicker.title = QStringLiteral("选择文件保存位置");
    templateTargetPicker.filter = QStringLiteral("Excel|*.xls");
    sheetPicker.kind = FileDialogKind::Open;
    sheetPicker.title = QStringLiteral("请选择Excel模板文件");
    sheetPicker.filter = QStringLiteral("Excel|*.xls");
    sheetReader.decimalSeparator = userDecimalSeparator();

    // Loaded rows may lack stock and prices; only the part code is required, and an empty one is a value.
    m_workParts->setRequiredFields({QStringLiteral("PartNo")});
}

ExcelPartsSource::~ExcelPartsSource() = default;

QList<GridColumn> ExcelPartsSource::gridColumns() const
{
    return designSearchGridColumns();
}

void ExcelPartsSource::prepareWorkDatabase()
{
    m_workParts->connect(false);
    m_workParts->ensureTable(workDBCreateTextExcel());
}

void ExcelPartsSource::saveTemplate()
{
    if (!templateTargetPicker.choose(m_form) || templateTargetPicker.fileName.isEmpty())
        return;
    const QString source = excelTemplateFileName();
    const QString target = excelTemplateTarget(templateTargetPicker.fileName);
    QString err;
    if (!copyExcelTemplate(source, target, err)) {
        showMessage(m_form, err, QStringLiteral("警告"), MessageIcon::Warning);
        return;
    }
    showMessage(m_form, QStringLiteral("Excel下载成功！"), QStringLiteral("提示"), MessageIcon::Warning);
}

void ExcelPartsSource::loadSheet()
{
    // The grid is emptied first, so a cancelled dialog leaves it empty.
    m_workParts->connect(true);
    ui->partsView->clear();
    if (!carryOn(openWorkPartsForAppend(*m_workParts), m_form))
        return;
    if (!sheetPicker.choose(m_form) || sheetPicker.fileName.isEmpty())
        return;
    // Reading the sheet and inserting its rows keeps the form busy: the hourglass says so.
    WaitCursor wait;
    sheetReader.fileName = sheetPicker.fileName;
    sheetReader.read();
    appendSheetRows();
}

void ExcelPartsSource::appendSheetRows()
{
    // The rows go on after those the grid holds, numbered on from them.
    QList<PartRowValues> rows = m_workParts->appending() ? ui->partsView->rows() : QList<PartRowValues>();
    int rowNo = int(rows.size());
    // Rows appended before an error stay in the grid (and in the work database).
    const auto showRows = qScopeGuard([this, &rows] {
        if (m_workParts->appending())
            ui->partsView->setRows(partRowFieldNames(), rows);
        else
            ui->partsView->clear();
    });

    // The first worksheet: charts and macro sheets are not among the reader's sheets.
    const XlsSheet &sheet = sheetReader.sheet(0);
    const QList<ExcelFieldColumn> columns = excelFieldColumns(sheet);
    // The number format is the same for every cell of the load.
    const UserNumberFormat numberFormat;

    // The rows go in in one transaction: one by one, every insert would wait for the disk. A load that
    // stops at a row still keeps the rows appended before it, so the transaction is committed then too.
    const bool inTransaction = m_workParts->appending();
    if (inTransaction)
        m_workParts->startTransaction();
    try {
        rows.reserve(rows.size() + std::max(0, sheet.lastRow() - sheet.firstRow()));
        for (int row = sheet.firstRow() + 1; row <= sheet.lastRow(); ++row)
            rows << m_workParts->append(excelPartRow(sheet, row, columns, ++rowNo, numberFormat));
    } catch (...) {
        // The error that stopped the load is the one the dealer is shown.
        if (inTransaction) {
            try {
                m_workParts->commit();
            } catch (const Exception &) {
            }
        }
        throw;
    }
    if (inTransaction)
        m_workParts->commit();
}

void ExcelPartsSource::adaptUpload(SearchFormUpload &upload) const
{
    PartsGrid *grid = ui->partsView;
    upload.checkRows = [this, grid] {
        for (const int row : grid->selectedRows()) {
            if (!grid->fieldValue(row, QStringLiteral("PartNo")).toString().isEmpty())
                continue;
            grid->view()->setCurrentIndex(grid->view()->model()->index(row, PartsGrid::viewColumn(0)));
            const QString partName = grid->fieldValue(row, QStringLiteral("PartName")).toString();
            const QString text = partName.isEmpty()
                                     ? QStringLiteral("配件编码不能为空！")
                                     : QStringLiteral("配件:") + partName + QStringLiteral(" 编码不能为空！");
            showMessage(m_form, text, QStringLiteral("警告"), MessageIcon::Warning);
            abortSilently();
        }
    };
    upload.sheetItems = true;
    upload.summaryWhenNoneFailed = true;
}

void ExcelPartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The state of a loaded row lives in the grid only: the work database's state columns are never written.
    markUploadedRows(ui->partsView, failedParts, syncType, [](const QString &, int) {});
}

void ExcelPartsSource::clearRows()
{
    m_workParts->stopAppending();
}

void ExcelPartsSource::closeWorkDatabase()
{
    m_workParts->close();
}
