/*
 * Drives the shared search panel of a parts form. It lays out the grid and the state filter from
 * the PartsSource and binds each button and action to a handler wrapped in RunHandler. It routes
 * Enter in the search fields either to a search or to a change of rows per page. Searching, the
 * upload write-back and publishing go back to the source, so each form supplies its own query and
 * storage. The panel keeps paging, selection and the publishing panel. The panel is a child
 * QObject of the form.
 */
#include "publishing/SearchPanel.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/Session.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/FormLook.h"
#include "publishing/AnimatedPicture.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ComboValues.h"
#include "publishing/PartsSource.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/uBaseSearchTargetData.h"

#include <QKeyEvent>
#include <QMovie>

SearchPanel::SearchPanel(QDialog *form, Ui::FrmBaseSearchTargetData *ui, PartsSource &source, const Session &session,
                         TFDQuery &rows, TAutoPublishFields &fields, TAutoPublisher *publisher)
    : QObject(form), m_form(form), m_ui(ui), m_source(source), m_session(session), m_rows(rows), m_fields(fields),
      m_publisher(publisher)
{
    SetFormFont(form, SongTiFont(15));
    ReserveSelectTipWidth(ui->RzLabelSelectTip);
    form->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint);
    FollowAutoPublisher(m_publisher, ui->rzPanelAutoPublish);

    // The part-row fields go on the rows data set before the grid's columns are set from the
    // source.
    DefinePartRowFields(rows);
    ui->DBGrdEhSearchPart->SetColumns(source.gridColumns());

    for (const TCodeItem &item : source.stateFilterItems())
        ComboAddItem(ui->rzCmbQelSyncState, item.Text, item.Value);
    // The state filter starts on the item whose value is "0".
    ComboSelectValue(ui->rzCmbQelSyncState, QStringLiteral("0"));

    // Each handler runs inside RunHandler, like the clicks, the check box and the key handling
    // below.
    const auto bindAction = [this](QToolButton *button, QAction *action, void (SearchPanel::*handler)()) {
        button->setDefaultAction(action);
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bindAction(ui->rzBitBtnStartSearch, ui->actStartSearch, &SearchPanel::startSearch);
    // With a field mapping, the clear and mapping buttons carry each other's object names; each runs the
    // action it shows. The form binds the mapping itself.
    bindAction(ui->actFieldConfig ? ui->rzBitBtnFieldConfig : ui->rzBitBtnClearSearch, ui->actClearSearch,
               &SearchPanel::clearSearch);
    bindAction(ui->rzBitBtnBatchSync, ui->actBatchSync, &SearchPanel::uploadSelected);
    bindAction(ui->rzBitBtnPublishConfig, ui->actPublishConfig, &SearchPanel::configurePublishing);

    const auto bindClick = [this](QToolButton *button, void (SearchPanel::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bindClick(ui->rzToolBtnFirstPage, &SearchPanel::showFirstPage);
    bindClick(ui->rzToolBtnPrevPage, &SearchPanel::showPreviousPage);
    bindClick(ui->rzToolBtnNextPage, &SearchPanel::showNextPage);
    bindClick(ui->rzToolBtnLastPage, &SearchPanel::showLastPage);
    bindClick(ui->rzToolBtnCanelPublish, &SearchPanel::cancelPublishing);

    connect(ui->rzCheckBoxSelectAll, &QCheckBox::toggled, this, [this] { RunHandler([this] { applySelectAll(); }); });
    // Only a source whose selection follows the grid gets the box and tip updated from grid
    // changes; startSearch resets them for the same sources.
    if (source.selectionFollowsGrid())
        connect(ui->DBGrdEhSearchPart, &TDBGridEh::SelectionChanged, this,
                [this] { RunHandler([this] { reflectGridSelection(); }); });

    InstallSearchKeys(SearchFormControlsOf(*ui), this);
    SetAnimatedPicture(ui->imgAutoPublish, AutoPublishPicture);
    // The picture of the automatic-publishing panel may be animated; a failure here must not stop the form.
    try {
        if (QMovie *movie = ui->imgAutoPublish->movie())
            movie->start();
    } catch (...) {
    }
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A field of a form that waits for an answer is disabled: its keys start nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget *>(watched)->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is handled here and still passes on to the widget.
        RunHandler([&] { keyPressed(watched, key); });
    }
    return QObject::eventFilter(watched, event);
}

void SearchPanel::keyPressed(QObject *watched, int key)
{
    if (!IsEnterKey(key))
        return;
    // Enter in the rows-per-page field goes back to page 1 and searches. Enter in any other
    // watched field searches with the current paging.
    if (watched == m_ui->rzEditPerPageRowCount)
        searchAfterMove(MoveSearchPage(SearchFormControlsOf(*m_ui), PageMoveRowsPerPage));
    else
        startSearch();
}

void SearchPanel::startSearch()
{
    // A new page replaces the rows, so the select-all box and the tip start again from nothing.
    if (m_source.selectionFollowsGrid()) {
        m_ui->rzCheckBoxSelectAll->setChecked(false);
        ShowSelectTip(m_ui->RzLabelSelectTip, 0);
    }
    m_source.searchPage();
}

void SearchPanel::clearSearch()
{
    ClearSearchForm(SearchFormControlsOf(*m_ui), m_rows);
}

void SearchPanel::searchAfterMove(bool moved)
{
    // A move that asks for no search, such as Prev on page 1, leaves the grid as it is.
    if (moved)
        startSearch();
}

void SearchPanel::showFirstPage()
{
    searchAfterMove(MoveSearchPage(SearchFormControlsOf(*m_ui), PageMoveFirst));
}

void SearchPanel::showPreviousPage()
{
    searchAfterMove(MoveSearchPage(SearchFormControlsOf(*m_ui), PageMovePrev));
}

void SearchPanel::showNextPage()
{
    searchAfterMove(MoveSearchPage(SearchFormControlsOf(*m_ui), PageMoveNext));
}

void SearchPanel::showLastPage()
{
    searchAfterMove(MoveSearchPage(SearchFormControlsOf(*m_ui), PageMoveLast));
}

void SearchPanel::applySelectAll()
{
    ApplySelectAll(m_ui->rzCheckBoxSelectAll, m_ui->DBGrdEhSearchPart, m_ui->RzLabelSelectTip);
}

void SearchPanel::reflectGridSelection()
{
    ReflectGridSelection(m_ui->DBGrdEhSearchPart, m_ui->rzCheckBoxSelectAll, m_ui->RzLabelSelectTip);
}

void SearchPanel::uploadSelected()
{
    // Shop and operator come from the session. MarkRows is the only hook set, so there is no row
    // check and the default item builder applies.
    TSearchFormUpload upload;
    upload.ShopNo = m_session.shopNo();
    upload.Operator = m_session.userName();
    upload.MarkRows = [this](const std::optional<QJsonArray> &failedParts, int syncType) {
        m_source.reportUploaded(failedParts, syncType);
    };
    ExecuteSearchFormUpload(m_form, m_ui->DBGrdEhSearchPart, upload);
}

void SearchPanel::configurePublishing()
{
    // The settings the dealer confirms are handed back to the source, which starts the publishing.
    ExecutePublishConfig(m_form, m_publisher, m_fields, m_ui->rzCmbStockFrom, m_ui->rzCmbPriceFrom,
                         [this](const PublishingSettings &settings) { m_source.startPublishing(settings); });
}

void SearchPanel::cancelPublishing()
{
    CancelAutoPublish(m_form, m_publisher, m_ui->rzPanelAutoPublish);
}

// Deletes the field-mapping widgets and nulls their pointers. The panel's constructor then sees no
// actFieldConfig and binds the clear action to its own button.
void RemoveFieldMapping(Ui::FrmBaseSearchTargetData &ui)
{
    delete ui.rzBitBtnFieldConfig;
    delete ui.actFieldConfig;
    delete ui.RzLabelSoftType;
    delete ui.rzEditSoftType;
    delete ui.rzEditSoftVersion;
    ui.rzBitBtnFieldConfig = nullptr;
    ui.actFieldConfig = nullptr;
    ui.RzLabelSoftType = nullptr;
    ui.rzEditSoftType = nullptr;
    ui.rzEditSoftVersion = nullptr;
}
