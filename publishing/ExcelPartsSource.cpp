#include "publishing/ExcelPartsSource.h"

#include "ui_ExcelSearchForm.h"

#include "core/ExcelPartSheet.h"
#include "core/WorkDatabase.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "publishing/SearchForm.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"

#include <QScopeGuard>

namespace
{
// A missing cell reads as a null text, which the database would store as NULL.
QString NonNullText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

ExcelPartsSource::ExcelPartsSource(QWidget *form, Ui::ExcelSearchForm *ui)
    : fDConnectionExcel(new DbConnection(form)), m_tempQuery(new DataSet(form, fDConnectionExcel)),
      m_partsQuery(new DataSet(form, fDConnectionExcel)), m_form(form), ui(ui)
{
    dlgSaveDownloadExcel.Kind = FileDialogKind::Save;
    dlgSaveDownloadExcel.Title = QStringLiteral("选择文件保存位置");
    dlgSaveDownloadExcel.Filter = QStringLiteral("Excel|*.xls");
    dlgOpenUploadExcel.Kind = FileDialogKind::Open;
    dlgOpenUploadExcel.Title = QStringLiteral("请选择Excel模板文件");
    dlgOpenUploadExcel.Filter = QStringLiteral("Excel|*.xls");
    sheetReader.DecimalSeparator = UserDecimalSeparator();

    // Loaded rows may lack stock and prices; only the part code is required, and an empty one is a value.
    DefinePartRowFields(*m_partsQuery);
    for (DataField *field : {&m_partsQuery->FieldByName(QStringLiteral("StockAmount")),
                             &m_partsQuery->FieldByName(QStringLiteral("SalePrice1"))})
        field->Required = false;
}

QList<GridColumn> ExcelPartsSource::gridColumns() const
{
    return DesignSearchGridColumns();
}

void ExcelPartsSource::FormCreate()
{
    ConnectWorkDB(*fDConnectionExcel, false);
    CheckPartsInfoTable(*fDConnectionExcel, *m_tempQuery, WorkDBCreateTextExcel());
}

void ExcelPartsSource::ShowDataSetRows()
{
    if (m_partsQuery->Active())
        ui->partsView->SetRows(DataSetRecords(*m_partsQuery));
    else
        ui->partsView->Clear();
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
    ConnectWorkDB(*fDConnectionExcel, true);
    ui->partsView->Clear();
    OpenPartsInfoForAppend(*m_partsQuery, m_form);
    ShowDataSetRows();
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
    int rowNo = m_partsQuery->Active() ? m_partsQuery->RecordCount() : 0;
    // Rows posted before an error stay in the grid (and in the work database); a half-filled one goes.
    const auto showRows = qScopeGuard([this] {
        if (m_partsQuery->State() == DataSet::Inserting)
            m_partsQuery->Cancel();
        ShowDataSetRows();
    });

    // The first worksheet: charts and macro sheets are not among the reader's sheets.
    const XlsSheet &sheet = sheetReader.Sheet(0);
    const QHash<QString, int> columns = ExcelHeaderColumns(sheet);
    struct TitleField {
        DataField *Field;
        int Column; // -1: no column carries the title
        bool Number;
    };
    QList<TitleField> titleFields;
    for (const ExcelTitle &title : ExcelHeaderTitles())
        titleFields << TitleField{&m_partsQuery->FieldByName(title.FieldName), columns.value(title.FieldName, -1),
                                  title.Number};
    // The number format is the same for every cell of the load.
    const UserNumberFormat numberFormat;
    DataField &rowNoField = m_partsQuery->FieldByName(QStringLiteral("RowNo"));
    DataField &stateField = m_partsQuery->FieldByName(QStringLiteral("QelSyncState"));
    DataField &stateDescField = m_partsQuery->FieldByName(QStringLiteral("QelSyncStateDesc"));

    // The rows go in in one transaction: one by one, every insert would wait for the disk. A load that
    // stops at a row still keeps the rows posted before it, so the transaction is committed then too.
    const bool inTransaction = m_partsQuery->Active() && fDConnectionExcel->Connected();
    if (inTransaction)
        fDConnectionExcel->StartTransaction();
    try {
        for (int row = sheet.FirstRow() + 1; row <= sheet.LastRow(); ++row) {
            ++rowNo;
            m_partsQuery->Append();
            rowNoField.SetValue(rowNo);
            for (const TitleField &title : std::as_const(titleFields)) {
                if (title.Column < 0)
                    title.Field->SetValue(title.Number ? QVariant(0.0) : QVariant(QStringLiteral("")));
                else if (title.Number)
                    title.Field->SetValue(ExcelNumberValue(sheet.AsString(row, title.Column), numberFormat));
                else // an empty cell is stored as an empty text, never as NULL
                    title.Field->SetAsString(NonNullText(sheet.AsString(row, title.Column)));
            }
            stateField.SetValue(0);
            stateDescField.SetAsString(QStringLiteral("未同步"));
            m_partsQuery->Post();
        }
    } catch (...) {
        // The error that stopped the load is the one the dealer is shown.
        if (inTransaction) {
            try {
                fDConnectionExcel->Commit();
            } catch (const Exception &) {
            }
        }
        throw;
    }
    if (inTransaction)
        fDConnectionExcel->Commit();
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
    upload.Item = [shopNo = upload.ShopNo](const GridRecord &row, const UploadOptions &options) {
        return ExcelPartUploadItem(row, options, shopNo);
    };
    upload.SummaryWhenNoneFailed = true;
}

void ExcelPartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The state of a loaded row lives in the grid only: the work database's state columns are never written.
    MarkUploadedRows(ui->partsView, failedParts, syncType, [](const QString &, int) {});
}

void ExcelPartsSource::FormCloseQuery()
{
    DbConnection *connection = m_partsQuery->Connection();
    if (connection && connection->Connected())
        connection->Close();
    if (m_partsQuery->Active())
        m_partsQuery->Close();
}
