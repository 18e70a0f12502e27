#pragma once

#include "publishing/ErpFormQueries.h"
#include "publishing/SearchablePartsSource.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;
class DatabaseJobQueue;
class ErpConnection;
class Session;
class AutoPublishRunner;
struct ErpProfileData;
struct FieldConfig;

// What an ERP database source works on. widgets: its form's lists and grid; profile: the ERP product, none on
// the bare search form, which then neither searches nor publishes; fieldConfig: the form's field mapping, which the
// form may replace at any time; erpConnection: the program's, whose shared connection's worker runs every statement.
struct ErpDatabaseSourceContext {
    SearchSourceWidgets widgets;
    const Session &session;
    FieldConfig &fieldConfig;
    QPointer<ErpConnection> erpConnection;
    QPointer<AutoPublishRunner> publisher;
    const ErpProfileData *profile = nullptr;
};

// An ERP database (the maker's ERP, Bossed, SiHui) as a search panel's parts source. Its lists, pages and the
// write-back of uploaded states are statements of the profile run on the worker of the shared connection
// while the form waits disabled; the publishing thread opens a connection of its own from the profile's
// section of Config.ini.
class ErpDatabasePartsSource : public SearchablePartsSource
{
  public:
    explicit ErpDatabasePartsSource(const ErpDatabaseSourceContext &context);

    QList<GridColumn> gridColumns() const override;
    QList<CodeItem> stateFilterItems() const override;
    // The bare form has nothing to search.
    Outcome prepareSearch() override;
    // One page of parts for the filters, the state, the stock and price sources and the mapping, with the
    // total. A failing page query leaves the grid empty, a failing count query shows the page's rows; either
    // says its error and leaves the paging fields as they were.
    void searchPage(const SearchRequest &request, PageDelivered delivered) override;
    // Writes the state syncType + 1 to every selected row the failed-parts list does not name, in the ERP
    // database and then in the grid.
    void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) override;
    // Starts a publishing thread on the connection saved in the profile's section.
    Outcome startPublishing(const PublishingSettings &settings) override;

    // Empties the source lists, then runs the profile's preparatory steps in their order and fills the lists
    // with what they read; then follows once they are in.
    void loadSourceLists(const QList<ErpShowStep> &steps, std::function<void()> then);
    // Another company was picked: its warehouses replace the stock source's items. A failing statement leaves
    // the list empty, without a message.
    void loadWarehousesOfCompany();

    // The jobs of the shared ERP connection's worker; none without a data module.
    std::shared_ptr<DatabaseJobQueue> worker() const;

  private:
    SearchSourceWidgets m_widgets;
    const Session &m_session;
    FieldConfig &m_fieldConfig;
    QPointer<ErpConnection> m_erpConnection;
    QPointer<AutoPublishRunner> m_publisher;
    const ErpProfileData *m_profile;
};
