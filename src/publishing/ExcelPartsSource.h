#pragma once

#include "platform/widgets/FileDialogs.h"
#include "platform/xls/XlsSheetReader.h"
#include "publishing/PartsSource.h"

#include <memory>

class QWidget;
class WorkPartsStore;

namespace Ui
{
class ExcelSearchForm;
}

// An Excel sheet as a parts panel's source: the dealer takes the template, fills it in and loads it; the rows
// go into the parts grid (matched by the titles of the sheet's header row) and into the local work
// database, and the selected rows are uploaded from there. The publication state of loaded rows lives in
// the grid only.
class ExcelPartsSource : public PartsSource
{
  public:
    // form: the Excel form laid out by ui, the parent of the dialogs and the messages.
    ExcelPartsSource(QWidget *form, Ui::ExcelSearchForm *ui);
    ~ExcelPartsSource() override;

    FilePicker templateTargetPicker;
    FilePicker sheetPicker;
    XlsSheetReader sheetReader;

    // The work database, where every loaded row is appended.
    std::unique_ptr<WorkPartsStore> m_workParts;

    QList<GridColumn> gridColumns() const override;
    // Rows of a sheet may lack the part code, which the platform needs: the upload refuses them. The items
    // are the sheet's own, and the dealer hears the outcome also when every part went up.
    void adaptUpload(SearchFormUpload &upload) const override;
    // Marks the uploaded rows that the list does not name, in the grid only.
    void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) override;
    // The clear action: the work database takes no more rows until the next load opens it again.
    void clearRows() override;

    // Connects the work database and creates its table when it is missing.
    void prepareWorkDatabase();
    // "下载Excel模板": copies the template to the file the dealer names.
    void saveTemplate();
    // "加载Excel文件": empties the grid, lets the dealer choose a sheet and loads it.
    void loadSheet();
    // Appends the rows of the first sheet of the workbook read into sheetReader to the grid and the
    // work database, numbered on from the rows the grid holds.
    void appendSheetRows();
    // Closes the work database.
    void closeWorkDatabase();

  private:
    QWidget *m_form;
    Ui::ExcelSearchForm *ui;
};
