#include "publishing/ErpSearchForm.h"

#include "ui_SearchForm.h"

#include "platform/base/Abort.h"

#include <QShowEvent>

ErpSearchForm::ErpSearchForm(Session &session, TErpProfileKind kind, QList<TErpShowStep> showSteps, QWidget *owner,
                             TAutoPublisher *publisher, ErpConnection *dataModule)
    : SearchForm(session, owner, publisher, dataModule, &ErpProfile(kind)), FProfile(ErpProfile(kind)),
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
    // The database steps run on the connection's worker while the form waits disabled; the dealer can act on
    // it once the lists are in and the grid is laid out.
    source->loadSourceLists(FShowSteps, [this] {
        LoadFieldConfig();
        CreateGridLayoutByFieldConfig(CommonFieldConfig);
    });
}

void ErpSearchForm::LoadFieldConfig()
{
    CommonFieldConfig =
        ReadFieldConfig(ui->erpProductEdit->text(), ui->programVersionEdit->text(), FProfile.DefaultFieldConfigPartNo);
}

WexelSearchForm::WexelSearchForm(Session &session, QWidget *owner, TAutoPublisher *publisher, ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::Wexel,
                    {TErpShowStep::Schema, TErpShowStep::Companies, TErpShowStep::Warehouses}, owner, publisher,
                    dataModule)
{
    connect(ui->priceFromCombo, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { priceSourceChanged(); }); });
}

void WexelSearchForm::priceSourceChanged()
{
    source->loadWarehousesOfCompany();
}

BossedWdSearchForm::BossedWdSearchForm(Session &session, QWidget *owner, TAutoPublisher *publisher,
                                       ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::BossedWD,
                    {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner, publisher,
                    dataModule)
{
}

BossedOtherSearchForm::BossedOtherSearchForm(Session &session, QWidget *owner, TAutoPublisher *publisher,
                                             ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::BossedOther, {TErpShowStep::Schema, TErpShowStep::Warehouses}, owner,
                    publisher, dataModule)
{
}

SiHuiSearchForm::SiHuiSearchForm(Session &session, QWidget *owner, TAutoPublisher *publisher, ErpConnection *dataModule)
    : ErpSearchForm(session, TErpProfileKind::SiHui,
                    {TErpShowStep::Companies, TErpShowStep::Schema, TErpShowStep::Warehouses}, owner, publisher,
                    dataModule)
{
}
