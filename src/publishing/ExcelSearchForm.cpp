/*
 * Builds the Excel publishing form and wires its parts together. The constructor sets up the
 * widgets, creates the ExcelPartsSource over the parts grid, hands the grid and its select, clear
 * and upload controls to a PartsPanel that works against that source, and binds the template and
 * load actions to source methods. It then starts preparing the work database. The destructor
 * deletes the panel first; the source, a member, is destroyed only after the destructor body has
 * run.
 */
#include "publishing/ExcelSearchForm.h"

#include "ui_ExcelSearchForm.h"

#include "publishing/ExcelPartsSource.h"
#include "publishing/PartsPanel.h"

ExcelSearchForm::ExcelSearchForm(Session &session, QWidget *owner) : QDialog(owner), ui(new Ui::ExcelSearchForm)
{
    ui->setupUi(this);
    // The source must exist before the panel is built, because the panel is given a reference to
    // it.
    m_source = std::make_unique<ExcelPartsSource>(this, ui->partsView);
    const PartsPanelWidgets shared{.grid = ui->partsView,
                                   .selectAll = ui->selectAllCheck,
                                   .selectTip = ui->selectTipLabel,
                                   .clearButton = ui->clearSearchButton,
                                   .clearAction = ui->actClearSearch,
                                   .uploadButton = ui->batchSyncButton,
                                   .uploadAction = ui->actBatchSync};
    m_panel = new PartsPanel(this, shared, *m_source, session);

    // Each button shows its action, and a click on the action runs the given ExcelPartsSource
    // method on the current source through the captured member pointer.
    const auto bindAction = [this](QToolButton *button, QAction *action, void (ExcelPartsSource::*handler)()) {
        button->setDefaultAction(action);
        connect(action, &QAction::triggered, this, [this, handler] { (m_source.get()->*handler)(); });
    };
    bindAction(ui->downloadExcelTemplateButton, ui->actDownloadExcelTemplate, &ExcelPartsSource::saveTemplate);
    bindAction(ui->uploadExcelButton, ui->actLoadExcel, &ExcelPartsSource::loadSheet);

    // A work database that cannot be opened is reported; the form opens all the same and the next load
    // connects again.
    m_source->prepareWorkDatabase();
}

ExcelSearchForm::~ExcelSearchForm()
{
    // The panel goes before the source it asks.
    delete m_panel;
    // ui goes last, after the panel that used its widgets.
    delete ui;
}
