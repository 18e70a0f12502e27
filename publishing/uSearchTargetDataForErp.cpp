/*
 * Searches an ERP database for parts and shows them page by page in the base search form's grid.
 * There is one subclass per ERP kind, and the subclasses differ only in their profile and in the
 * order of their show steps. On show, the form clears its company and warehouse combos and reads
 * both lists on the connection's worker through RunOnConnection. It then fills the combos, loads
 * the field config and lays out the grid from CommonFieldConfig. SearchData builds a
 * TErpSearchRequest from the filter edits, the combos and the paging inputs, turns it into a count
 * and page statement pair, and runs that pair on the same worker.
 */
#include "publishing/uSearchTargetDataForErp.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/ErpStatements.h"
#include "platform/vcl/Abort.h"
#include "publishing/AutoPublisher.h"
#include "publishing/ComboValues.h"
#include "publishing/SearchFormControls.h"
#include "publishing/ErpConnection.h"

#include <QShowEvent>

namespace
{
// Fills a two-list combo from a list as read and selects the first item; a list that failed to load leaves
// the combo as it is.
void FillSourceList(QComboBox *combo, const TErpSourceList &list)
{
    // A null list marks a read that failed, so the combo keeps its current items and its current
    // selection.
    if (!list)
        return;
    for (const TCodeItem &item : *list)
        ComboAddItem(combo, item.Text, item.Value);
    // The first entry becomes current straight after filling, so the combo has a value before the
    // dealer picks one.
    ComboSelectIndex(combo, 0);
}
} // namespace

TFrmSearchTargetDataForErp::TFrmSearchTargetDataForErp(Session &session, TErpProfileKind kind,
                                                       QList<TErpShowStep> showSteps, QWidget *owner,
                                                       TAutoPublisher *publisher, ErpConnection *dataModule)
    : TFrmBaseSearchTargetData(session, owner, publisher, dataModule), FProfile(ErpProfile(kind)),
      FShowSteps(std::move(showSteps))
{
    setObjectName(FProfile.SearchFormClass.mid(1)); // the form resource name, without the class prefix
    ui->rzEditSoftType->setText(FProfile.SoftType);
    // Later code tests ui->rzCmbPriceFrom for null before each use, which is how it handles
    // profiles without a price source.
    if (!FProfile.HasPriceSource)
        RemovePriceSource();
}

void TFrmSearchTargetDataForErp::showEvent(QShowEvent *event)
{
    TFrmBaseSearchTargetData::showEvent(event);
    // Only shows raised by the program reload the lists; spontaneous shows from the window system
    // are skipped.
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TFrmSearchTargetDataForErp::FormShow()
{
    // FillSourceList only appends, so without this step each new show would add the lists a second
    // time.
    ClearSourceLists();
    // The database steps run on the connection's worker while the form waits disabled; the dealer can act on
    // it once the lists are in and the grid is laid out.
    const TErpProfile &profile = FProfile;
    // The steps are copied by value into the worker lambda, while the profile is captured by
    // reference to the FProfile member.
    const QList<TErpShowStep> steps = FShowSteps;
    RunOnConnection<TErpSourceLists>(
        this, Worker(),
        [&profile, steps](TFDConnection &connection) { return ReadErpSourceLists(connection, profile, steps); },
        [this](TErpSourceLists lists) {
            if (ui->rzCmbPriceFrom)
                FillSourceList(ui->rzCmbPriceFrom, lists.Companies);
            FillSourceList(ui->rzCmbStockFrom, lists.Warehouses);
            // The field config must be loaded before the grid is laid out, because
            // CreateGridLayOutByFieldConfig reads CommonFieldConfig, which LoadFieldConfig fills
            // from the soft type and version edits.
            LoadFieldConfig();
            CreateGridLayOutByFieldConfig(CommonFieldConfig);
        });
}

void TFrmSearchTargetDataForErp::SearchData()
{
    const TSearchFormControls controls = SearchFormControlsOf(*ui);
    // The page controls are filled here before ReadSearchPageInput reads those same controls
    // further down.
    FillEmptyPageFields(controls);
    TErpSearchRequest request;
    request.StateValue = ComboValue(ui->rzCmbQelSyncState);
    // The filter list is positional: eleven edits in a fixed order, with the twelfth slot left as
    // an empty string.
    request.Filters = {ui->rzEditPartName->text(), ui->rzEditPartNum->text(),   ui->rzEditPartUniversalNum->text(),
                       ui->rzEditOeNo->text(),     ui->rzEditPartModel->text(), ui->rzEditPartUniversalMode->text(),
                       ui->rzEditBrand->text(),    ui->rzEditArea->text(),      ui->rzEditMake->text(),
                       ui->rzEditPartSpec->text(), ui->rzEditStandard->text(),  QString()};
    request.PartNoFilter = ui->rzEditPartNo->text();
    request.StockNo = ComboValue(ui->rzCmbStockFrom);
    if (ui->rzCmbPriceFrom)
        request.CompNo = ComboValue(ui->rzCmbPriceFrom);
    request.Mapping = ErpMappingOf(CommonFieldConfig);
    const TSearchPageInput page = ReadSearchPageInput(this, controls);
    request.PerPageText = page.PerPageText;
    request.PerPage = page.PerPage;
    request.Page = page.Page;
    // Both the count statement and the page statement are built here on the GUI thread, so the
    // worker only executes them.
    const TErpStatementPair statements = ErpSearchStatements(FProfile, request);

    // The grid empties before the page query runs, so a failing one leaves it empty.
    ui->DBGrdEhSearchPart->Clear();
    RunOnConnection<TErpSearchRows>(
        this, Worker(), [statements](TFDConnection &connection) { return RunErpSearch(connection, statements); },
        [this, controls, request](TErpSearchRows found) {
            ui->DBGrdEhSearchPart->SetRows(found.Rows);
            // The page stays shown when only the count failed; the paging fields keep what they had.
            if (found.CountError)
                std::rethrow_exception(found.CountError);
            // The total, the requested page and page size, and the number of rows actually
            // returned go to SearchPageReport. The page count shown is derived from these values.
            ShowSearchPage(controls,
                           SearchPageReport(found.Total, request.Page, request.PerPage, int(found.Rows.size())),
                           found.Total);
        });
}

// The price combo is cleared only when this profile kept it.
void TFrmSearchTargetDataForErp::ClearSourceLists()
{
    if (ui->rzCmbPriceFrom)
        ComboClearItems(ui->rzCmbPriceFrom);
    ComboClearItems(ui->rzCmbStockFrom);
}

// Reads the warehouses of one company on the worker and appends them to the stock combo; the
// caller clears the combo first.
void TFrmSearchTargetDataForErp::LoadWarehouseList(const QString &compNo)
{
    const TErpProfile &profile = FProfile;
    RunOnConnection<TErpSourceList>(
        this, Worker(),
        [&profile, compNo](TFDConnection &connection) { return ReadErpWarehouseList(connection, profile, compNo); },
        [this](TErpSourceList list) { FillSourceList(ui->rzCmbStockFrom, list); });
}

void TFrmSearchTargetDataForErp::LoadFieldConfig()
{
    // The lookup is keyed on the soft type and version edits, with the profile's
    // DefaultFieldConfigPartNo as the third argument.
    CommonFieldConfig =
        ReadFieldConfig(ui->rzEditSoftType->text(), ui->rzEditSoftVersion->text(), FProfile.DefaultFieldConfigPartNo);
}

// Wexel reads the schema, then the companies, then the warehouses. It is also the only subclass
// here that reloads warehouses when the price combo changes.
TFrmSearchTargetDataForWexel::TFrmSearchTargetDataForWexel(Session &session, QWidget *owner, TAutoPublisher *publisher,
                                                           ErpConnection *dataModule)
    : TFrmSearchTargetDataForErp(session, TErpProfileKind::Wexel,
                                 {TErpShowStep::Schema, TErpShowStep::Companies, TErpShowStep::Warehouses}, owner,
                                 publisher, dataModule)
{
    connect(ui->rzCmbPriceFrom, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { rzCmbPriceFromChange(); }); });
}

void TFrmSearchTargetDataForWexel::rzCmbPriceFromChange()
{
    const QString compNo = ComboValue(ui->rzCmbPriceFrom);
    // The stock combo is cleared at once, so a warehouse of the previous company cannot be
    // searched while the new list loads.
    ComboClearItems(ui->rzCmbStockFrom);
    LoadWarehouseList(compNo);
}

TFrmSearchTargetDataForBossedWD::TFrmSearchTargetDataForBossedWD(Session &session, QWidget *owner,
                                                                 TAutoPublisher *publisher, ErpConnection *dataModule)
    : TFrmSearchTargetDataForErp(session, TErpProfileKind::BossedWD,
                                 {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner,
                                 publisher, dataModule)
{
}

// BossedOther has no company step, so only the schema and the warehouses are read.
TFrmSearchTargetDataForBossedOther::TFrmSearchTargetDataForBossedOther(Session &session, QWidget *owner,
                                                                       TAutoPublisher *publisher,
                                                                       ErpConnection *dataModule)
    : TFrmSearchTargetDataForErp(session, TErpProfileKind::BossedOther,
                                 {TErpShowStep::Schema, TErpShowStep::Warehouses}, owner, publisher, dataModule)
{
}

TFrmSearchTargetDataForSiHui::TFrmSearchTargetDataForSiHui(Session &session, QWidget *owner, TAutoPublisher *publisher,
                                                           ErpConnection *dataModule)
    : TFrmSearchTargetDataForErp(session, TErpProfileKind::SiHui,
                                 {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner,
                                 publisher, dataModule)
{
}
