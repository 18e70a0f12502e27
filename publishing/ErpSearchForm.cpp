/*
 * Search form for an ERP database, set up by a profile and by the order of its show steps; the
 * four subclasses only pick the profile kind and that order. When the program shows it, the form's
 * source loads the lists step by step on the connection's worker, and only then are the field
 * configuration read and the grid built from it. Wexel also reloads its warehouses when the price
 * source company changes, and a profile without a price source has those controls removed in the
 * constructor.
 */
#include "publishing/ErpSearchForm.h"

#include "ui_SearchForm.h"

#include "platform/base/Abort.h"

#include <QShowEvent>

ErpSearchForm::ErpSearchForm(Session &session, ErpProfileKind kind, QList<ErpShowStep> showSteps, QWidget *owner,
                             AutoPublishRunner *publisher, ErpConnection *dataModule)
    : SearchForm(session, owner, publisher, dataModule, &ErpProfile(kind)), m_profile(ErpProfile(kind)),
      m_showSteps(std::move(showSteps))
{
    setObjectName(m_profile.SearchFormClass); // tests and the page list find the form by its class name
    ui->erpProductEdit->setText(m_profile.SoftType);
    // Removed in the constructor, so the form never appears with a price source its profile lacks.
    if (!m_profile.HasPriceSource)
        RemovePriceSource();
}

void ErpSearchForm::showEvent(QShowEvent *event)
{
    SearchForm::showEvent(event);
    // Only a show the program asks for reloads the lists; a restore of the window does not.
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void ErpSearchForm::FormShow()
{
    // The database steps run on the connection's worker while the form waits disabled; the dealer can act on
    // it once the lists are in and the grid is laid out.
    source->loadSourceLists(m_showSteps, [this] {
        // The configuration is read only after the lists have come in, and the grid is built from
        // it right away.
        LoadFieldConfig();
        CreateGridLayoutByFieldConfig(CommonFieldConfig);
    });
}

void ErpSearchForm::LoadFieldConfig()
{
    // Chosen by the product and version in the edits, with the profile's DefaultFieldConfigPartNo
    // as the third argument.
    CommonFieldConfig =
        ReadFieldConfig(ui->erpProductEdit->text(), ui->programVersionEdit->text(), m_profile.DefaultFieldConfigPartNo);
}

// Runs the schema statement before reading companies, while BossedWD and SiHui read the companies
// first.
WexelSearchForm::WexelSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                 ErpConnection *dataModule)
    : ErpSearchForm(session, ErpProfileKind::Wexel,
                    {ErpShowStep::Schema, ErpShowStep::Companies, ErpShowStep::Warehouses}, owner, publisher,
                    dataModule)
{
    // Another price source company has other warehouses, so the warehouse list is read again.
    connect(ui->priceFromCombo, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { priceSourceChanged(); }); });
}

void WexelSearchForm::priceSourceChanged()
{
    source->loadWarehousesOfCompany();
}

BossedWdSearchForm::BossedWdSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                       ErpConnection *dataModule)
    : ErpSearchForm(session, ErpProfileKind::BossedWD,
                    {ErpShowStep::Companies, ErpShowStep::Schema, ErpShowStep::Warehouses}, owner, publisher,
                    dataModule)
{
}

// With no Companies step, the warehouse list is read with an empty company number.
BossedOtherSearchForm::BossedOtherSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                             ErpConnection *dataModule)
    : ErpSearchForm(session, ErpProfileKind::BossedOther, {ErpShowStep::Schema, ErpShowStep::Warehouses}, owner,
                    publisher, dataModule)
{
}

SiHuiSearchForm::SiHuiSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                 ErpConnection *dataModule)
    : ErpSearchForm(session, ErpProfileKind::SiHui,
                    {ErpShowStep::Companies, ErpShowStep::Schema, ErpShowStep::Warehouses}, owner, publisher,
                    dataModule)
{
}
