/*
 * Builds a search form for one ERP kind from its profile and a fixed order of show steps. Each
 * time the program shows the form, its source loads the lists on the connection's worker. Only
 * after that does the form read its field mapping and lay out the grid. The subclasses only fix
 * the kind and the order of steps, and the Wexel form also reloads the warehouses when another
 * price source is picked.
 */
#include "publishing/ErpSearchForm.h"

#include <QComboBox>
#include <QShowEvent>

ErpSearchForm::ErpSearchForm(Session &session, ErpKind kind, QList<ErpShowStep> showSteps, QWidget *owner,
                             AutoPublishRunner *publisher, ErpConnection *erpConnection)
    : SearchForm(session, owner, publisher, erpConnection, &erpProfile(kind)), m_profile(erpProfile(kind)),
      m_showSteps(std::move(showSteps))
{
    setObjectName(m_profile.searchFormClass); // tests and the page list find the form by its class name
}

void ErpSearchForm::showEvent(QShowEvent *event)
{
    SearchForm::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimized, so
    // they do not reload the lists.
    if (!event->spontaneous())
        loadListsAndLayout();
}

void ErpSearchForm::loadListsAndLayout()
{
    // The database steps run on the connection's worker while the form waits disabled; the dealer can act on
    // it once the lists are in and the grid is laid out.
    source->loadSourceLists(m_showSteps, [this] {
        // This runs only when the lists were read. If the job stops, or there is no profile, the
        // mapping is not read and the grid is not laid out.
        loadFieldConfig();
        createGridLayoutByFieldConfig(commonFieldConfig);
    });
}

void ErpSearchForm::loadFieldConfig()
{
    // Uses the softVersion the form holds, together with the profile's default part number for the
    // mapping.
    commonFieldConfig = readFieldConfig(m_profile.kind, softVersion, m_profile.defaultFieldConfigPartNo);
}

WexelSearchForm::WexelSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                 ErpConnection *erpConnection)
    : ErpSearchForm(session, ErpKind::Wexel, {ErpShowStep::Schema, ErpShowStep::Companies, ErpShowStep::Warehouses},
                    owner, publisher, erpConnection)
{
    // Only Wexel ties its stock list to the selected company. The other kinds keep the warehouses
    // read when the form was shown.
    connect(searchLayout.sourceWidgets().priceFrom, &QComboBox::currentIndexChanged, this,
            &WexelSearchForm::priceSourceChanged);
}

void WexelSearchForm::priceSourceChanged()
{
    source->loadWarehousesOfCompany();
}

BossedWdSearchForm::BossedWdSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                       ErpConnection *erpConnection)
    : ErpSearchForm(session, ErpKind::BossedWd, {ErpShowStep::Companies, ErpShowStep::Schema, ErpShowStep::Warehouses},
                    owner, publisher, erpConnection)
{
}

BossedOtherSearchForm::BossedOtherSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                             ErpConnection *erpConnection)
    : ErpSearchForm(session, ErpKind::BossedOther, {ErpShowStep::Schema, ErpShowStep::Warehouses}, owner, publisher,
                    erpConnection)
{
}

SiHuiSearchForm::SiHuiSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher,
                                 ErpConnection *erpConnection)
    : ErpSearchForm(session, ErpKind::SiHui, {ErpShowStep::Companies, ErpShowStep::Schema, ErpShowStep::Warehouses},
                    owner, publisher, erpConnection)
{
}
