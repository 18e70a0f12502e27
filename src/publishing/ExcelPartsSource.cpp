#include "publishing/ExcelPartsSource.h"

#include "core/ExcelPartSheet.h"
#include "core/WorkDatabase.h"
#include "core/WorkPartsStore.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"

#include <algorithm>

namespace
{
// What a load made: the rows to show, and how it ended.
struct SheetLoad {
    // Whether the grid takes rows: once the sheet is read and the work database takes appends.
    bool showRows = false;
    QList<PartRowValues> rows;
    Outcome outcome = Outcome::goOn();
};

// How the work database answered the check before a load.
struct WorkDatabaseCheck {
    Outcome connected = Outcome::goOn();
    Outcome opened = Outcome::goOn();
};

// The work database as a load finds it: reachable, and its table of the part row's columns. On the calling
// thread, connected for this check only.
WorkDatabaseCheck checkWorkDatabase(const QString &fileName)
{
    WorkDatabaseCheck check;
    WorkPartsStore store(fileName);
    check.connected = store.connect(true);
    if (check.connected.goesOn())
        check.opened = store.openForAppend();
    return check;
}

// Appends the rows of the first worksheet to store, numbered from 1, in one transaction: one by one, every
// insert would wait for the disk. A load that stops at a row keeps the rows appended before it, so the
// transaction is committed then too, and the error that stopped the load is the one the dealer is shown.
void appendSheetRows(const XlsSheetReader &reader, WorkPartsStore &store, const UserNumberFormat &numberFormat,
                     SheetLoad &load)
{
    load.showRows = true;
    // The first worksheet: charts and macro sheets are not among the reader's sheets. A workbook without one
    // stops before the store is touched.
    const Result<const XlsSheet *> first = reader.sheet(0);
    if (load.outcome = first.outcome(); !load.outcome.goesOn())
        return;
    const XlsSheet &sheet = **first;
    const QList<ExcelFieldColumn> columns = excelFieldColumns(sheet);
    if (load.outcome = store.startTransaction(); !load.outcome.goesOn())
        return;
    load.rows.reserve(std::max(0, sheet.lastRow() - sheet.firstRow()));
    int rowNo = 0;
    for (int row = sheet.firstRow() + 1; row <= sheet.lastRow() && load.outcome.goesOn(); ++row) {
        Result<PartRowValues> values = excelPartRow(sheet, row, columns, ++rowNo, numberFormat);
        if (values.goesOn())
            values = store.append(std::move(values).value());
        if (values.goesOn())
            load.rows << std::move(values).value();
        else
            load.outcome = values.outcome();
    }
    const Outcome committed = store.commit();
    if (load.outcome.goesOn())
        load.outcome = committed;
}

// Reads the sheet and stores its rows in the work database's file, on the calling thread: the connection is
// opened, used and closed here.
SheetLoad loadSheetRows(XlsSheetReader reader, const UserNumberFormat &numberFormat, const QString &fileName)
{
    SheetLoad load;
    if (load.outcome = reader.read(); !load.outcome.goesOn())
        return load;
    WorkPartsStore store(fileName);
    // Loaded rows may lack stock and prices; only the part code is required, and an empty one is a value.
    store.setRequiredFields({QStringLiteral("PartNo")});
    if (load.outcome = store.connect(true); !load.outcome.goesOn())
        return load;
    if (load.outcome = store.openForAppend(); !load.outcome.goesOn())
        return load;
    appendSheetRows(reader, store, numberFormat, load);
    return load;
}
} // namespace

ExcelPartsSource::ExcelPartsSource(QWidget *form, PartsGrid *grid) : m_form(form), m_grid(grid)
{
    templateTargetPicker.kind = FileDialogKind::Save;
    templateTargetPicker.title = QStringLiteral("选择文件保存位置");
    templateTargetPicker.filter = QStringLiteral("Excel|*.xls");
    sheetPicker.kind = FileDialogKind::Open;
    sheetPicker.title = QStringLiteral("请选择Excel模板文件");
    sheetPicker.filter = QStringLiteral("Excel|*.xls");
    sheetReader.decimalSeparator = userDecimalSeparator();
}

ExcelPartsSource::~ExcelPartsSource()
{
    // The form is being taken apart: it is left as it is.
    if (m_waitingLoad)
        m_waitingLoad->forget();
}

QList<GridColumn> ExcelPartsSource::gridColumns() const
{
    return designSearchGridColumns();
}

void ExcelPartsSource::prepareWorkDatabase()
{
    // The form stays enabled while the table is made, so that it takes its first focus as it shows.
    m_preparing = true;
    auto prepared = std::make_shared<Outcome>(Outcome::goOn());
    BackgroundTask::start(
        m_form,
        [prepared, fileName = workDatabaseFileName()](const BackgroundTask::CancelCheck &) {
            WorkPartsStore store(fileName);
            *prepared = store.connect(false);
            if (prepared->goesOn())
                *prepared = store.ensureTable(workDBCreateTextExcel());
        },
        [this, prepared](std::exception_ptr error) {
            m_preparing = false;
            const bool loadWaits = m_waitingLoad != nullptr;
            m_waitingLoad.reset();
            if (error)
                showUnexpected(error);
            else
                carryOn(*prepared, m_form);
            if (loadWaits)
                loadSheet();
        });
}

void ExcelPartsSource::saveTemplate()
{
    if (!templateTargetPicker.choose(m_form) || templateTargetPicker.fileName.isEmpty())
        return;
    const QString source = excelTemplateFileName();
    const QString target = excelTemplateTarget(templateTargetPicker.fileName);
    if (!carryOn(copyExcelTemplate(source, target), m_form))
        return;
    showMessage(m_form, QStringLiteral("Excel下载成功！"), QStringLiteral("提示"), MessageIcon::Warning);
}

void ExcelPartsSource::loadSheet()
{
    // A load checks the table that the preparation makes: it starts once that has ended.
    if (m_preparing) {
        if (!m_waitingLoad)
            m_waitingLoad = std::make_unique<BusyWindow>(m_form);
        return;
    }
    runWhileBusy<WorkDatabaseCheck>(
        m_form,
        [fileName = workDatabaseFileName()](const BackgroundTask::CancelCheck &) {
            return checkWorkDatabase(fileName);
        },
        [this](const WorkDatabaseCheck &check) {
            if (!carryOn(check.connected, m_form))
                return;
            // The grid is emptied first, so a cancelled dialog leaves it empty.
            m_grid->clear();
            if (!carryOn(check.opened, m_form))
                return;
            if (!sheetPicker.choose(m_form) || sheetPicker.fileName.isEmpty())
                return;
            readAndStoreSheet();
        });
}

void ExcelPartsSource::readAndStoreSheet()
{
    XlsSheetReader reader = sheetReader;
    reader.fileName = sheetPicker.fileName;
    // The dealer's number format, taken here on the GUI thread; it is the same for every cell of the load.
    const UserNumberFormat numberFormat;
    runWhileBusy<SheetLoad>(
        m_form,
        [reader, numberFormat, fileName = workDatabaseFileName()](const BackgroundTask::CancelCheck &) {
            return loadSheetRows(reader, numberFormat, fileName);
        },
        [this](const SheetLoad &load) {
            // Rows appended before an error stay in the grid (and in the work database).
            if (load.showRows)
                m_grid->setRows(partRowFieldNames(), load.rows);
            carryOn(load.outcome, m_form);
        });
}

void ExcelPartsSource::adaptUpload(SearchFormUpload &upload) const
{
    PartsGrid *grid = m_grid;
    upload.checkRows = [grid] {
        // The first selected row without a code is shown and named.
        for (const int row : grid->selectedRows()) {
            if (!grid->fieldValue(row, QStringLiteral("PartNo")).toString().isEmpty())
                continue;
            grid->setCurrentRow(row);
            const QString partName = grid->fieldValue(row, QStringLiteral("PartName")).toString();
            const QString text = partName.isEmpty()
                                     ? QStringLiteral("配件编码不能为空！")
                                     : QStringLiteral("配件:") + partName + QStringLiteral(" 编码不能为空！");
            return Outcome::message(text, QStringLiteral("警告"), MessageIcon::Warning);
        }
        return Outcome::goOn();
    };
    upload.sheetItems = true;
    upload.summaryWhenNoneFailed = true;
}

void ExcelPartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The state of a loaded row lives in the grid only: the work database's state columns are never written.
    markUploadedRowsWhereStored(m_grid, failedParts, syncType, [](const QString &, int) { return true; });
}
