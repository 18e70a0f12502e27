#pragma once

#include "platform/widgets/FileDialogs.h"
#include "platform/xls/XlsSheetReader.h"
#include "publishing/PartsSource.h"

#include <memory>

class BusyWindow;
class PartsGrid;
class QWidget;

// An Excel sheet as a parts panel's source: the dealer takes the template, fills it in and loads it; the rows
// go into the parts grid (matched by the titles of the sheet's header row) and into the local work
// database, and the selected rows are uploaded from there. The publication state of loaded rows lives in
// the grid only.
//
// The work database and the sheet are reached off the GUI thread (runWhileBusy): the form takes no input
// until they are done. Each of those runs opens the work database on its own thread, uses it there and
// closes it when done, since a Qt SQL connection belongs to the thread that opened it; nothing of the
// database is held between them. Its file is named on the GUI thread, before a run starts. Closing the form in the
// middle does not wait: what the load was storing is stored, and the grid is not touched any more.
class ExcelPartsSource : public PartsSource
{
  public:
    // form: the Excel form, the parent of the dialogs and the messages, busy while the database or the sheet is
    // reached; grid: its parts grid.
    ExcelPartsSource(QWidget *form, PartsGrid *grid);
    ~ExcelPartsSource() override;

    FilePicker templateTargetPicker;
    FilePicker sheetPicker;
    // How sheets are read: the reader program, its time limit and the decimal separator. Each load reads
    // with a copy of it.
    XlsSheetReader sheetReader;

    QList<GridColumn> gridColumns() const override;
    // Rows of a sheet may lack the part code, which the platform needs: the upload refuses them. The items
    // are the sheet's own, and the dealer hears the outcome also when every part went up.
    void adaptUpload(SearchFormUpload &upload) const override;
    // Marks the uploaded rows that the list does not name, in the grid only.
    void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) override;

    // Creates the work database's table when it is missing; a failure is reported, and the next load
    // connects again. The form takes input meanwhile: only a load waits for it.
    void prepareWorkDatabase();
    // "下载Excel模板": copies the template to the file the dealer names.
    void saveTemplate();
    // "加载Excel文件": checks the work database, empties the grid, lets the dealer choose a sheet, then reads its
    // first worksheet and appends its rows to the grid and the work database, numbered from 1.
    void loadSheet();

  private:
    // Reads the chosen sheet and stores its rows; the grid shows those stored before a failure.
    void readAndStoreSheet();

    QWidget *m_form;
    PartsGrid *m_grid;
    bool m_preparing = false;
    // A load asked for while the work database is being prepared: the form is busy until it starts.
    std::unique_ptr<BusyWindow> m_waitingLoad;
};
