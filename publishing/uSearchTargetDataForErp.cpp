#include "publishing/uSearchTargetDataForErp.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpStatements.h"
#include "publishing/SearchPaging.h"

#include <QShowEvent>

QPointer<TFrmSearchTargetDataForWexel> FrmSearchTargetDataForWexel;
QPointer<TFrmSearchTargetDataForBossedWD> FrmSearchTargetDataForBossedWD;
QPointer<TFrmSearchTargetDataForBossedOther> FrmSearchTargetDataForBossedOther;
QPointer<TFrmSearchTargetDataForSiHui> FrmSearchTargetDataForSiHui;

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

TFrmSearchTargetDataForErp::TFrmSearchTargetDataForErp(TErpProfileKind kind, QList<TErpShowStep> showSteps,
                                                       QWidget *owner)
    : TFrmBaseSearchTargetData(owner), FProfile(ErpProfile(kind)), FShowSteps(std::move(showSteps))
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
    if (ui->rzEditPageIndex->text().trimmed().isEmpty())
        ui->rzEditPageIndex->setText(QStringLiteral("1"));
    if (ui->rzEditPerPageRowCount->text().trimmed().isEmpty())
        ui->rzEditPerPageRowCount->setText(QStringLiteral("50"));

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
    request.PerPageText = ui->rzEditPerPageRowCount->text().trimmed();
    request.PerPage = StrToInt(request.PerPageText);
    request.Page = StrToInt(ui->rzEditPageIndex->text().trimmed());
    // A page count needs at least one row per page, and rows are numbered from 1.
    if (request.PerPage < 1) {
        MessageBox(this, QStringLiteral("每页条数必须大于0！"), QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        Abort();
    }
    if (request.Page < 1) {
        MessageBox(this, QStringLiteral("页码必须大于0！"), QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        Abort();
    }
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

    const TSearchPageReport report = SearchPageReport(total, request.Page, request.PerPage, rows);
    ui->rzEditPageCount->setText(QString::number(report.PageCount));
    ui->rzEditCurRowNoRegion->setText(report.RowRegion());
    ui->rzEditRowCount->setText(QString::number(total));
    ui->rzToolBtnNextPage->setEnabled(report.NextEnabled);
    ui->rzToolBtnLastPage->setEnabled(report.NextEnabled);
    ui->rzToolBtnPrevPage->setEnabled(report.PrevEnabled);
    ui->rzToolBtnFirstPage->setEnabled(report.PrevEnabled);
    // An empty result reads "记录数：0" rather than keeping the count of an earlier search.
    grid->SetFooterText(1, QStringLiteral("记录数：") + QString::number(total));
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

TFrmSearchTargetDataForWexel::TFrmSearchTargetDataForWexel(QWidget *owner)
    : TFrmSearchTargetDataForErp(TErpProfileKind::Wexel,
                                 {TErpShowStep::Schema, TErpShowStep::Companies, TErpShowStep::Warehouses}, owner)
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

TFrmSearchTargetDataForBossedWD::TFrmSearchTargetDataForBossedWD(QWidget *owner)
    : TFrmSearchTargetDataForErp(TErpProfileKind::BossedWD,
                                 {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner)
{
}

TFrmSearchTargetDataForBossedOther::TFrmSearchTargetDataForBossedOther(QWidget *owner)
    : TFrmSearchTargetDataForErp(TErpProfileKind::BossedOther, {TErpShowStep::Schema, TErpShowStep::Warehouses}, owner)
{
}

TFrmSearchTargetDataForSiHui::TFrmSearchTargetDataForSiHui(QWidget *owner)
    : TFrmSearchTargetDataForErp(TErpProfileKind::SiHui,
                                 {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner)
{
}
