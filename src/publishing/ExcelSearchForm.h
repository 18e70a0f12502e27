#pragma once

#include <QDialog>

#include <memory>

class Session;
class ExcelPartsSource;
class PartsPanel;

namespace Ui
{
class ExcelSearchForm;
}

// Publishing parts from an Excel sheet: the parts panel over the sheet as its parts source
// (ExcelPartsSource), with the template and load buttons above it and no search.
class ExcelSearchForm : public QDialog
{
    Q_OBJECT

  public:
    explicit ExcelSearchForm(Session &session, QWidget *owner = nullptr);
    ~ExcelSearchForm() override;

    // The sheet and its reader behind the grid.
    ExcelPartsSource &partsSource() const { return *m_source; }

  private:
    Ui::ExcelSearchForm *ui;
    std::unique_ptr<ExcelPartsSource> m_source;
    PartsPanel *m_panel;
};
