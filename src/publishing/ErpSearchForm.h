#pragma once

#include "core/ErpProfiles.h"
#include "publishing/SearchForm.h"

#include <QList>
#include <QPointer>

// An ERP database search form: the base form bound to one ERP profile. When shown it has its source extend
// the parts table by the publication-state column and fill the price and stock sources, then reads its field
// mapping from Config.ini and lays out the grid. The four product forms below differ only by their data.
class ErpSearchForm : public SearchForm
{
    Q_OBJECT

  public:
    const ErpProfileData &profile() const { return m_profile; }

  public slots:
    void loadListsAndLayout();

  protected:
    ErpSearchForm(Session &session, ErpKind kind, QList<ErpShowStep> showSteps, QWidget *owner,
                  AutoPublishRunner *publisher, ErpConnection *erpConnection);
    void showEvent(QShowEvent *event) override;

  private:
    void loadFieldConfig();

    const ErpProfileData &m_profile;
    const QList<ErpShowStep> m_showSteps;
};

// The maker's ERP ("澄远软件"); picking another company rebuilds its warehouse list.
class WexelSearchForm : public ErpSearchForm
{
    Q_OBJECT
  public:
    explicit WexelSearchForm(Session &session, QWidget *owner = nullptr, AutoPublishRunner *publisher = nullptr,
                             ErpConnection *erpConnection = nullptr);
  public slots:
    void priceSourceChanged();
};

// Bossed, series "王道8.2及以上版本".
class BossedWdSearchForm : public ErpSearchForm
{
    Q_OBJECT
  public:
    explicit BossedWdSearchForm(Session &session, QWidget *owner = nullptr, AutoPublishRunner *publisher = nullptr,
                                ErpConnection *erpConnection = nullptr);
};

// Bossed, other series: no price source, every warehouse of the database.
class BossedOtherSearchForm : public ErpSearchForm
{
    Q_OBJECT
  public:
    explicit BossedOtherSearchForm(Session &session, QWidget *owner = nullptr, AutoPublishRunner *publisher = nullptr,
                                   ErpConnection *erpConnection = nullptr);
};

// SiHui ("驷惠软件").
class SiHuiSearchForm : public ErpSearchForm
{
    Q_OBJECT
  public:
    explicit SiHuiSearchForm(Session &session, QWidget *owner = nullptr, AutoPublishRunner *publisher = nullptr,
                             ErpConnection *erpConnection = nullptr);
};
