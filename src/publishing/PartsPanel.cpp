/*
 * Binds a parts form's widgets to a parts source. The grid shows the panel's own table model with
 * the source's columns, the clear and upload actions go through the source, and the select-all box
 * and its tip work on the grid. An upload takes the shop and operator from the session, lets the
 * source adapt it, and hands the rows it marks back to the source to report.
 */
#include "publishing/PartsPanel.h"

#include "core/Session.h"
#include "platform/base/PartsTableModel.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/PartsSource.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QToolButton>

PartsPanel::PartsPanel(QDialog *form, const PartsPanelWidgets &widgets, PartsSource &source, const Session &session)
    : QObject(form), m_form(form), m_parts(new PartsTableModel(this)), m_widgets(widgets), m_source(source),
      m_session(session)
{
    setFormFont(form, songTiFont(15));
    reserveSelectTipWidth(widgets.selectTip);
    form->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint);
    widgets.grid->setPartsModel(m_parts);
    widgets.grid->setColumns(source.gridColumns());

    widgets.clearButton->setDefaultAction(widgets.clearAction);
    connect(widgets.clearAction, &QAction::triggered, this, &PartsPanel::clearRows);
    widgets.uploadButton->setDefaultAction(widgets.uploadAction);
    connect(widgets.uploadAction, &QAction::triggered, this, &PartsPanel::uploadSelected);

    connect(widgets.selectAll, &QCheckBox::toggled, this, &PartsPanel::applySelectAll);
    // Only a source that answers true here lets picks in the grid change the select-all box and
    // tip; otherwise they change only through the box and the clear action.
    if (source.selectionFollowsGrid())
        connect(widgets.grid, &PartsGrid::selectionChanged, this, &PartsPanel::reflectGridSelection);
}

void PartsPanel::clearRows()
{
    m_source.clearRows();
    m_widgets.grid->clear();
}

void PartsPanel::applySelectAll()
{
    applySelectAllCheck(m_widgets.selectAll, m_widgets.grid, m_widgets.selectTip);
}

void PartsPanel::reflectGridSelection()
{
    showGridSelection(m_widgets.grid, m_widgets.selectAll, m_widgets.selectTip);
}

void PartsPanel::uploadSelected()
{
    SearchFormUpload upload;
    upload.shopNo = m_session.shopNo();
    upload.operatorName = m_session.userName();
    // Called with the upload's failed-parts list; the source reports the state of the selected
    // rows that list does not name.
    upload.markRows = [this](const std::optional<QJsonArray> &failedParts, int syncType) {
        m_source.reportUploaded(failedParts, syncType);
    };
    m_source.adaptUpload(upload);
    carryOn(runSearchFormUpload(m_form, *m_parts, upload), m_form);
}
