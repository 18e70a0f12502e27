#include "publishing/ExcelPartsSource.h"

#include "ui_ExcelSearchForm.h"

#include "core/ExcelPartSheet.h"
#include "core/WorkDatabase.h"
#include "core/WorkPartsStore.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "publishing/SearchForm.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"

#include <QScopeGuard>

#include <algorithm>

ExcelPartsSource::ExcelPartsSource(QWidget *form, Ui::ExcelSearchForm *ui)
    : m_workParts(std::make_unique<WorkPartsStore>()), m_form(form), ui(ui)
{
    dlgSaveDownloadExcel.Kind = FileDialogKind::Save;
    dlgSaveDownloadExcel.Title = QStringLiteral("选择文件保存位置");
    dlgSaveDownloadExcel.Filter = QStringLiteral("Excel|*.xls");
    dlgOpenUploadExcel.Kind = FileDialogKind::Open;
    dlgOpenUploadExcel.Title = QStringLiteral("请选择Excel模板文件");
    dlgOpenUploadExcel.Filter = QStringLiteral("Excel|*.xls");
    sheetReader.DecimalSeparator = UserDecimalSeparator();

    // Loaded rows may lack stock and prices; only the part code is required, and an empty one is a value.
    m_workParts->SetRequiredFields({QStringLiteral("PartNo")});
}

ExcelPartsSource::~ExcelPartsSource() = default;

QList<GridColumn> ExcelPartsSource::gridColumns() const
{
    return DesignSearchGridColumns();
}

void ExcelPartsSource::FormCreate()
{
    m_workParts->Connect(false);
    m_workParts->EnsureTable(WorkDBCreateTextExcel());
}

void ExcelPartsSource::saveTemplate()
{
    if (!dlgSaveDownloadExcel.Execute(m_form) || dlgSaveDownloadExcel.FileName.isEmpty())
        return;
    const QString source = ExcelTemplateFileName();
    const QString target = ExcelTemplateTarget(dlgSaveDownloadExcel.FileName);
    QString err;
    if (!CopyExcelTemplate(source, target, err)) {
        ShowMessage(m_form, err, QStringLiteral("警告"), MessageIcon::Warning);
        return;
    }
    ShowMessage(m_form, QStringLiteral("Excel下载成功！"), QStringLiteral("提示"), MessageIcon::Warning);
}

void ExcelPartsSource::loadSheet()
{
    // The grid is emptied first, so a cancelled dialog leaves it empty.
    m_workParts->Connect(true);
    ui->partsView->Clear();
    OpenPartsInfoForAppend(*m_workParts, m_form);
    if (!dlgOpenUploadExcel.Execute(m_form) || dlgOpenUploadExcel.FileName.isEmpty())
        return;
    // Reading the sheet and inserting its rows keeps the form busy: the hourglass says so.
    WaitCursor wait;
    sheetReader.FileName = dlgOpenUploadExcel.FileName;
    sheetReader.Read();
    LoadExcelData();
}

void ExcelPartsSource::LoadExcelData()
{
    // The rows go on after those the grid holds, numbered on from them.
    QList<PartRowValues> rows = m_workParts->Appending() ? ui->partsView->Rows() : QList<PartRowValues>();
    int rowNo = int(rows.size());
    // Rows appended before an error stay in the grid (and in the work database).
    const auto showRows = qScopeGuard([this, &rows] {
        if (m_workParts->Appending())
            ui->partsView->SetRows(PartRowFieldNames(), rows);
        else
            ui->partsView->Clear();
    });

    // The first worksheet: charts and macro sheets are not among the reader's sheets.
    const XlsSheet &sheet = sheetReader.Sheet(0);
    const QList<ExcelFieldColumn> columns = ExcelFieldColumns(sheet);
    // The number format is the same for every cell of the load.
    const UserNumberFormat numberFormat;

    // The rows go in in one transaction: one by one, every insert would wait for the disk. A load that
    // stops at a row still keeps the rows appended before it, so the transaction is committed then too.
    const bool inTransaction = m_workParts->Appending();
    if (inTransaction)
        m_workParts->StartTransaction();
    try {
        rows.reserve(rows.size() + std::max(0, sheet.LastRow() - sheet.FirstRow()));
        for (int row = sheet.FirstRow() + 1; row <= sheet.LastRow(); ++row)
            rows << m_workParts->Append(ExcelPartRow(sheet, row, columns, ++rowNo, numberFormat));
    } catch (...) {
        // The error that stopped the load is the one the dealer is shown.
        if (inTransaction) {
            try {
                m_workParts->Commit();
            } catch (const Exception &) {
            }
        }
        throw;
    }
    if (inTransaction)
        m_workParts->Commit();
}

void ExcelPartsSource::adaptUpload(SearchFormUpload &upload) const
{
    PartsGrid *grid = ui->partsView;
    upload.CheckRows = [this, grid] {
        for (const int row : grid->SelectedRows()) {
            if (!grid->FieldValue(row, QStringLiteral("PartNo")).toString().isEmpty())
                continue;
            grid->View()->setCurrentIndex(grid->View()->model()->index(row, PartsGrid::ViewColumn(0)));
            const QString partName = grid->FieldValue(row, QStringLiteral("PartName")).toString();
            const QString text = partName.isEmpty()
                                     ? QStringLiteral("配件编码不能为空！")
                                     : QStringLiteral("配件:") + partName + QStringLiteral(" 编码不能为空！");
            ShowMessage(m_form, text, QStringLiteral("警告"), MessageIcon::Warning);
            Abort();
        }
    };
    upload.Item = [shopNo = upload.ShopNo](const PartRowValues &row, const UploadOptions &options) {
        return ExcelPartUploadItem(row, options, shopNo);
    };
    upload.SummaryWhenNoneFailed = true;
}

void ExcelPartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The state of a loaded row lives in the grid only: the work database's state columns are never written.
    MarkUploadedRows(ui->partsView, failedParts, syncType, [](const QString &, int) {});
}

void ExcelPartsSource::clearRows()
{
    m_workParts->StopAppending();
}

void ExcelPartsSource::FormCloseQuery()
{
    m_workParts->Close();
}
