#pragma once

#include "platform/widgets/FileDialogs.h"
#include "platform/xls/XlsSheetReader.h"
#include "publishing/SearchFormUploadFlow.h"

#include <QDialog>
#include <QJsonArray>
#include <QPointer>

#include <memory>
#include <optional>

class Session;
class WorkPartsStore;

namespace Ui
{
class ExcelSearchForm;
}

// Publishing parts from an Excel sheet: the dealer takes the template, fills it in and loads it; the rows
// go into the parts grid (matched by the titles of the sheet's header row) and into the local work
// database, and the selected rows are uploaded from there. The publication state of loaded rows lives in
// the grid only.
class ExcelSearchForm : public QDialog
{
    Q_OBJECT

  public:
    explicit ExcelSearchForm(Session &session, QWidget *owner = nullptr);
    ~ExcelSearchForm() override;

    FilePicker dlgSaveDownloadExcel;
    FilePicker dlgOpenUploadExcel;
    XlsSheetReader sheetReader;

    // The work database, where every loaded row is appended.
    std::unique_ptr<WorkPartsStore> m_workParts;

    // Appends the rows of the first sheet of the workbook read into sheetReader to the grid and the
    // work database, numbered on from the rows the grid holds.
    void LoadExcelData();

    // Runs the progress dialog of an upload job and returns at once; ended gets true with the failed parts
    // (possibly none) when it ended with OK.
    void AfterUploadPartSearchResult(const QString &keyno, int selRecordCount, UploadJobEnded ended);
    // Marks the uploaded rows that the list does not name, in the grid only.
    void AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType);

  public slots:
    void actDownloadExcelTemplateExecute();
    void actUploadExcelExecute();
    void actClearSearchExecute();
    void actBatchSyncExecute();
    void partsSelectionChanged();
    void selectAllRows();
    // Closing always succeeds; it closes the work database.
    void FormCloseQuery();

  protected:
    // The dealer's session: the shop and user name of uploads.
    Session &m_session;
    void done(int result) override;

  private:
    void FormCreate();

    Ui::ExcelSearchForm *ui;
};
