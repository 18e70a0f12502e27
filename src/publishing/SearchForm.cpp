/*
 * Sets up the shared search layout on an ERP search form and builds the form's parts source and
 * search panel. Construction follows a fixed order: setupUi, removal of the widgets the profile
 * lacks, the source made from the layout's source widgets, the panel over that source, and then
 * the field-mapping action bound to the form. Field-mapping edits rebuild the grid columns, and
 * done posts a close of the ERP connection.
 */
#include "publishing/SearchForm.h"

#include "ui_SearchForm.h"

#include "core/ErpProfiles.h"
#include "core/PartRow.h"
#include "platform/db/DbConnection.h"
#include "publishing/ErpConnection.h"
#include "publishing/FieldMappingDialog.h"
#include "publishing/SearchGridLayout.h"
#include "publishing/SearchPanel.h"

SearchFormLayout::SearchFormLayout(QDialog *form) : m_form(form), m_ui(std::make_unique<Ui::SearchForm>())
{
    m_ui->setupUi(form);
}

SearchFormLayout::~SearchFormLayout() = default;

SearchPanelWidgets SearchFormLayout::panelWidgets() const
{
    Ui::SearchForm &ui = *m_ui;
    SearchPanelWidgets widgets;
    widgets.controls = {{ui.partNoEdit, ui.partNameEdit, ui.partNumEdit, ui.partUniversalNumEdit, ui.partModelEdit,
                         ui.partUniversalModeEdit, ui.oeNoEdit, ui.brandEdit, ui.areaEdit, ui.makeEdit, ui.partSpecEdit,
                         ui.standardEdit},
                        ui.syncStateCombo,
                        ui.stockFromCombo,
                        ui.priceFromCombo,
                        ui.partsView,
                        ui.selectAllCheck,
                        ui.selectTipLabel,
                        ui.pageIndexEdit,
                        ui.pageCountEdit,
                        ui.perPageRowCountEdit,
                        ui.curRowNoRegionEdit,
                        ui.rowCountEdit,
                        ui.firstPageButton,
                        ui.previousPageButton,
                        ui.nextPageButton,
                        ui.lastPageButton};
    // With a field mapping, the clear and mapping buttons carry each other's object names; each runs the action
    // it shows. The form binds the mapping itself.
    widgets.parts = {.grid = ui.partsView,
                     .selectAll = ui.selectAllCheck,
                     .selectTip = ui.selectTipLabel,
                     .clearButton = ui.actFieldConfig ? ui.fieldConfigButton : ui.clearSearchButton,
                     .clearAction = ui.actClearSearch,
                     .uploadButton = ui.batchSyncButton,
                     .uploadAction = ui.actBatchSync};
    widgets.startSearchButton = ui.startSearchButton;
    widgets.startSearchAction = ui.actStartSearch;
    widgets.publishConfigButton = ui.publishConfigButton;
    widgets.publishConfigAction = ui.actPublishConfig;
    widgets.cancelPublishButton = ui.cancelPublishButton;
    widgets.autoPublishPanel = ui.autoPublishPanel;
    widgets.autoPublishPicture = ui.imgAutoPublish;
    return widgets;
}

SearchSourceWidgets SearchFormLayout::sourceWidgets() const
{
    // Built from the current Ui pointers, so it must be called after removePriceSource, as the
    // constructor does; the price list then arrives as null.
    return {m_form, m_ui->stockFromCombo, m_ui->priceFromCombo, m_ui->partsView};
}

QAction *SearchFormLayout::showFieldMapping()
{
    // The clear and field-mapping buttons carry each other's object names.
    m_ui->clearSearchButton->setDefaultAction(m_ui->actFieldConfig);
    return m_ui->actFieldConfig;
}

void SearchFormLayout::removeFieldMapping()
{
    // Nulling the Ui pointers makes panelWidgets fall back to clearSearchButton.
    delete m_ui->fieldConfigButton;
    delete m_ui->actFieldConfig;
    m_ui->fieldConfigButton = nullptr;
    m_ui->actFieldConfig = nullptr;
}

void SearchFormLayout::removePriceSource()
{
    delete m_ui->priceFromCombo;
    delete m_ui->priceFromLabel;
    // The null pointers reach the source through sourceWidgets.
    m_ui->priceFromCombo = nullptr;
    m_ui->priceFromLabel = nullptr;
}

SearchForm::SearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher, ErpConnection *erpConnection)
    : SearchForm(session, owner, publisher, erpConnection, nullptr)
{
}

// The public constructor passes a null profile, so erpKind stays empty and the price list stays in
// place.
SearchForm::SearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher, ErpConnection *erpConnection,
                       const ErpProfileData *profile, const SourceMaker &makeSource)
    : QDialog(owner), erpKind(profile ? std::optional<ErpKind>(profile->kind) : std::nullopt), searchLayout(this)
{
    // This removal must come before sourceWidgets below; otherwise the source would hold pointers
    // to widgets deleted afterwards.
    if (profile && !profile->hasPriceSource)
        searchLayout.removePriceSource();
    const ErpDatabaseSourceContext context{
        searchLayout.sourceWidgets(), session, commonFieldConfig, erpConnection, publisher, profile};
    // An empty makeSource falls back to the ERP database source.
    source = makeSource ? makeSource(context) : std::make_unique<ErpDatabasePartsSource>(context);
    const SearchPanelWidgets widgets = searchLayout.panelWidgets();
    // The panel takes *source by reference, so the source must outlive it (see the destructor).
    panel = new SearchPanel(this, widgets, *source, session, *this, publisher);
    // The panel binds the clear button, the form the mapping's.
    connect(searchLayout.showFieldMapping(), &QAction::triggered, this, &SearchForm::editFieldMapping);
}

// source is a member and is destroyed only after this body has run, so deleting the panel here
// keeps its reference valid for the panel's whole life.
SearchForm::~SearchForm()
{
    // The panel goes before the source it asks.
    delete panel;
}

void SearchForm::editFieldMapping()
{
    // The bare form passes an empty soft type; the grid is rebuilt only when the dialog returns
    // true.
    if (runFieldMappingDialog(this, erpKind ? erpSoftType(*erpKind) : QString(), softVersion, commonFieldConfig))
        createGridLayoutByFieldConfig(commonFieldConfig);
}

void SearchForm::uploadCheckedParts()
{
    panel->uploadSelected();
}

void SearchForm::createGridLayoutByFieldConfig(FieldConfig &fieldConfig)
{
    if (!fieldConfig.kind)
        return;
    PartsGrid *grid = searchLayout.sourceWidgets().grid;
    // The rows shown stay, and so does their count under the state column, which the search put there.
    const QString countFooter = grid->rowCount() > 0 ? grid->footerText(1) : QString();
    grid->setColumns(searchGridColumns(fieldConfig));
    if (!countFooter.isEmpty())
        grid->setFooterText(1, countFooter);
}

void SearchForm::reportUploadedParts(std::optional<QJsonArray> failedParts, int syncType)
{
    source->reportUploaded(failedParts, syncType);
}

void SearchForm::closeErpConnection()
{
    // Every later ERP database form needs the connection dialog again.
    if (const std::shared_ptr<DatabaseJobQueue> jobs = source->worker())
        ErpConnection::postClose(*jobs);
}

void SearchForm::done(int result)
{
    // accept and reject both end in done, so closing either way drops the connection first.
    closeErpConnection();
    QDialog::done(result);
}
