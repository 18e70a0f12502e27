/*
 * Wires a search panel's buttons, select-all box and grid to a PartsSource, which supplies the
 * columns and does the work that needs the source. Clearing goes to the source before the grid,
 * and an upload's row marking is handed back to the source's reportUploaded.
 */
#include "publishing/PartsPanel.h"

#include "core/Session.h"
#include "platform/base/Abort.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/PartsSource.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QToolButton>

// Parented to the form, so Qt deletes it with the form. The grid's selection drives the select-all
// box only when selectionFollowsGrid is true.
PartsPanel::PartsPanel(QDialog *form, const PartsPanelWidgets &widgets, PartsSource &source, const Session &session)
    : QObject(form), m_form(form), m_widgets(widgets), m_source(source), m_session(session)
{
    SetFormFont(form, SongTiFont(15));
    ReserveSelectTipWidth(widgets.selectTip);
    form->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint);
    widgets.grid->SetColumns(source.gridColumns());

    widgets.clearButton->setDefaultAction(widgets.clearAction);
    ConnectHandler(widgets.clearAction, &QAction::triggered, this, &PartsPanel::clearRows);
    widgets.uploadButton->setDefaultAction(widgets.uploadAction);
    ConnectHandler(widgets.uploadAction, &QAction::triggered, this, &PartsPanel::uploadSelected);

    connect(widgets.selectAll, &QCheckBox::toggled, this, [this] { RunHandler([this] { applySelectAll(); }); });
    if (source.selectionFollowsGrid())
        connect(widgets.grid, &PartsGrid::SelectionChanged, this,
                [this] { RunHandler([this] { reflectGridSelection(); }); });
}

void PartsPanel::clearRows()
{
    // The source drops its rows before the grid is emptied.
    m_source.clearRows();
    m_widgets.grid->Clear();
}

void PartsPanel::applySelectAll()
{
    ApplySelectAll(m_widgets.selectAll, m_widgets.grid, m_widgets.selectTip);
}

void PartsPanel::reflectGridSelection()
{
    ReflectGridSelection(m_widgets.grid, m_widgets.selectAll, m_widgets.selectTip);
}

void PartsPanel::uploadSelected()
{
    SearchFormUpload upload;
    upload.ShopNo = m_session.shopNo();
    upload.Operator = m_session.userName();
    // Marking is left to the source, which stores the state where it keeps it.
    upload.MarkRows = [this](const std::optional<QJsonArray> &failedParts, int syncType) {
        m_source.reportUploaded(failedParts, syncType);
    };
    m_source.adaptUpload(upload);
    ExecuteSearchFormUpload(m_form, m_widgets.grid, upload);
}
