#include "publishing/uSearchTargetDataForErp.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/ErpStatements.h"
#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/vcl/Abort.h"
#include "publishing/AutoPublisher.h"
#include "publishing/ComboValues.h"
#include "publishing/SearchFormControls.h"

#include <QShowEvent>

namespace
{
// The preparatory steps fill what they can; the form opens with whatever they produced, so any error is
// dropped without a message.
template <class TStep> void Silently(TStep step)
{
    try {
        step();
    } catch (...) {
    }
}

// Fills a two-list combo from the rows of an open query and selects the first item.
void FillSourceList(QComboBox *combo, TFDQuery *query, const QString &valueField, const QString &textField)
{
    query->First();
    while (!query->Eof()) {
        ComboAddItem(combo, query->FieldByName(textField).AsString(), query->FieldByName(valueField).AsString());
        query->Next();
    }
    ComboSelectIndex(combo, 0);
}

void ReopenOn(TFDQuery *query, const QString &sql)
{
    query->Close();
    query->SQL.clear();
    query->Open(sql);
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
    if (!FProfile.HasPriceSource)
        RemovePriceSource();
}

void TFrmSearchTargetDataForErp::showEvent(QShowEvent *event)
{
    TFrmBaseSearchTargetData::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TFrmSearchTargetDataForErp::FormShow()
{
    ClearSourceLists();
    for (const TErpShowStep step : FShowSteps) {
        switch (step) {
        case TErpShowStep::Schema: Silently([this] { RunSchemaStatement(); }); break;
        case TErpShowStep::Companies: Silently([this] { LoadCompanyList(); }); break;
        case TErpShowStep::Warehouses: LoadWarehouseList(FFirstCompNo); break;
        }
    }
    LoadFieldConfig();
    CreateGridLayOutByFieldConfig(CommonFieldConfig);
}

void TFrmSearchTargetDataForErp::SearchData()
{
    const TSearchFormControls controls = SearchFormControlsOf(*ui);
    FillEmptyPageFields(controls);
    TErpSearchRequest request;
    request.StateValue = ComboValue(ui->rzCmbQelSyncState);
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
    const TErpStatementPair statements = ErpSearchStatements(FProfile, request);

    TDBGridEh *grid = ui->DBGrdEhSearchPart;
    FDQueryCommon->Close();
    FDQueryCommon->SQL.clear();
    grid->Clear();
    FDQueryCommon->Open(statements.Page);
    grid->SetRows(DataSetRecords(*FDQueryCommon));
    const int rows = FDQueryCommon->RecordCount();

    FDQueryTotal->Close();
    FDQueryTotal->SQL.clear();
    FDQueryTotal->Open(statements.Count);
    const qint64 total = FDQueryTotal->Active() ? FDQueryTotal->FieldByName(QStringLiteral("Total")).AsLargeInt() : 0;
    FDQueryTotal->Close();

    ShowSearchPage(controls, SearchPageReport(total, request.Page, request.PerPage, rows), total);
}

void TFrmSearchTargetDataForErp::ClearSourceLists()
{
    if (ui->rzCmbPriceFrom)
        ComboClearItems(ui->rzCmbPriceFrom);
    ComboClearItems(ui->rzCmbStockFrom);
    FFirstCompNo.clear();
}

void TFrmSearchTargetDataForErp::RunSchemaStatement()
{
    FDQueryTemp->Close();
    FDQueryTemp->SQL.clear();
    FDQueryTemp->ExecSQL(ErpSchemaStatement(FProfile));
}

void TFrmSearchTargetDataForErp::LoadCompanyList()
{
    ReopenOn(FDQueryPriceFrom, ErpCompanyStatement(FProfile));
    if (!FDQueryPriceFrom->Active())
        return;
    FillSourceList(ui->rzCmbPriceFrom, FDQueryPriceFrom, QStringLiteral("CompNo"), QStringLiteral("CompName"));
    FFirstCompNo = ComboValue(ui->rzCmbPriceFrom);
    FDQueryPriceFrom->Close();
}

void TFrmSearchTargetDataForErp::LoadWarehouseList(const QString &compNo)
{
    Silently([&] {
        ReopenOn(FDQueryStockFrom, ErpWarehouseStatement(FProfile, compNo));
        if (!FDQueryStockFrom->Active())
            return;
        FillSourceList(ui->rzCmbStockFrom, FDQueryStockFrom, QStringLiteral("StockNo"), QStringLiteral("StockName"));
        FDQueryStockFrom->Close();
    });
}

void TFrmSearchTargetDataForErp::LoadFieldConfig()
{
    CommonFieldConfig =
        ReadFieldConfig(ui->rzEditSoftType->text(), ui->rzEditSoftVersion->text(), FProfile.DefaultFieldConfigPartNo);
}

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
