#include "publishing/ErpSearchForm.h"

#include "ui_SearchForm.h"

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
    if (!list)
        return;
    for (const TCodeItem &item : *list)
        ComboAddItem(combo, item.Text, item.Value);
    ComboSelectIndex(combo, 0);
}
} // namespace

ErpSearchForm::ErpSearchForm(Session &session, TErpProfileKind kind,
                                                       QList<TErpShowStep> showSteps, QWidget *owner,
                                                       TAutoPublisher *publisher, ErpConnection *dataModule)
    : SearchForm(session, owner, publisher, dataModule), FProfile(ErpProfile(kind)),
      FShowSteps(std::move(showSteps))
{
    setObjectName(FProfile.SearchFormClass); // tests and the page list find the form by its class name
    ui->erpProductEdit->setText(FProfile.SoftType);
    if (!FProfile.HasPriceSource)
        RemovePriceSource();
}

void ErpSearchForm::showEvent(QShowEvent *event)
{
    SearchForm::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void ErpSearchForm::FormShow()
{
    ClearSourceLists();
    // The database steps run on the connection's worker while the form waits disabled; the dealer can act on
    // it once the lists are in and the grid is laid out.
    const TErpProfile &profile = FProfile;
    const QList<TErpShowStep> steps = FShowSteps;
    RunOnConnection<TErpSourceLists>(
        this, Worker(),
        [&profile, steps](DbConnection &connection) { return ReadErpSourceLists(connection, profile, steps); },
        [this](TErpSourceLists lists) {
            if (ui->priceFromCombo)
                FillSourceList(ui->priceFromCombo, lists.Companies);
            FillSourceList(ui->stockFromCombo, lists.Warehouses);
            LoadFieldConfig();
            CreateGridLayOutByFieldConfig(CommonFieldConfig);
        });
}

void ErpSearchForm::SearchData()
{
    const TSearchFormControls controls = SearchFormControlsOf(*ui);
    FillEmptyPageFields(controls);
    TErpSearchRequest request;
    request.StateValue = ComboValue(ui->syncStateCombo);
    request.Filters = {ui->partNameEdit->text(), ui->partNumEdit->text(),   ui->partUniversalNumEdit->text(),
                       ui->oeNoEdit->text(),     ui->partModelEdit->text(), ui->partUniversalModeEdit->text(),
                       ui->brandEdit->text(),    ui->areaEdit->text(),      ui->makeEdit->text(),
                       ui->partSpecEdit->text(), ui->standardEdit->text(),  QString()};
    request.PartNoFilter = ui->partNoEdit->text();
    request.StockNo = ComboValue(ui->stockFromCombo);
    if (ui->priceFromCombo)
        request.CompNo = ComboValue(ui->priceFromCombo);
    request.Mapping = ErpMappingOf(CommonFieldConfig);
    const TSearchPageInput page = ReadSearchPageInput(this, controls);
    request.PerPageText = page.PerPageText;
    request.PerPage = page.PerPage;
    request.Page = page.Page;
    const TErpStatementPair statements = ErpSearchStatements(FProfile, request);

    // The grid empties before the page query runs, so a failing one leaves it empty.
    ui->partsView->Clear();
    RunOnConnection<TErpSearchRows>(
        this, Worker(), [statements](DbConnection &connection) { return RunErpSearch(connection, statements); },
        [this, controls, request](TErpSearchRows found) {
            ui->partsView->SetRows(found.Rows);
            // The page stays shown when only the count failed; the paging fields keep what they had.
            if (found.CountError)
                std::rethrow_exception(found.CountError);
            ShowSearchPage(controls,
                           SearchPageReport(found.Total, request.Page, request.PerPage, int(found.Rows.size())),
                           found.Total);
        });
}

void ErpSearchForm::ClearSourceLists()
{
    if (ui->priceFromCombo)
        ComboClearItems(ui->priceFromCombo);
    ComboClearItems(ui->stockFromCombo);
}

void ErpSearchForm::LoadWarehouseList(const QString &compNo)
{
    const TErpProfile &profile = FProfile;
    RunOnConnection<TErpSourceList>(
        this, Worker(),
        [&profile, compNo](DbConnection &connection) { return ReadErpWarehouseList(connection, profile, compNo); },
        [this](TErpSourceList list) { FillSourceList(ui->stockFromCombo, list); });
}

void ErpSearchForm::LoadFieldConfig()
{
    CommonFieldConfig =
        ReadFieldConfig(ui->erpProductEdit->text(), ui->programVersionEdit->text(), FProfile.DefaultFieldConfigPartNo);
}

WexelSearchForm::WexelSearchForm(Session &session, QWidget *owner, TAutoPublisher *publisher,
                                                           ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::Wexel,
                                 {TErpShowStep::Schema, TErpShowStep::Companies, TErpShowStep::Warehouses}, owner,
                                 publisher, dataModule)
{
    connect(ui->priceFromCombo, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { priceSourceChanged(); }); });
}

void WexelSearchForm::priceSourceChanged()
{
    const QString compNo = ComboValue(ui->priceFromCombo);
    ComboClearItems(ui->stockFromCombo);
    LoadWarehouseList(compNo);
}

BossedWdSearchForm::BossedWdSearchForm(Session &session, QWidget *owner,
                                                                 TAutoPublisher *publisher, ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::BossedWD,
                                 {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner,
                                 publisher, dataModule)
{
}

BossedOtherSearchForm::BossedOtherSearchForm(Session &session, QWidget *owner,
                                                                       TAutoPublisher *publisher,
                                                                       ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::BossedOther,
                                 {TErpShowStep::Schema, TErpShowStep::Warehouses}, owner, publisher, dataModule)
{
}

SiHuiSearchForm::SiHuiSearchForm(Session &session, QWidget *owner, TAutoPublisher *publisher,
                                                           ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::SiHui,
                                 {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner,
                                 publisher, dataModule)
{
}
