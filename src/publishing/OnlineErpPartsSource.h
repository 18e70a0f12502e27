#pragma once

#include "core/PlatformRequests.h"
#include "publishing/SearchablePartsSource.h"

#include <QJsonArray>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class Session;
class AutoPublishRunner;
struct StateReportOutcome;

// The maker's online ERP service as a search panel's parts source, for the account that the online-account
// dialog signed in (the session's online ERP address and account). Its companies and warehouses come from
// the service; each search asks it for one page of parts, shows it in the grid and appends every row to the
// local work database; the state of uploaded parts is reported back to it. Every request waits off the GUI
// thread while form takes no input; when form goes first, nothing of the answer follows.
//
// The work database is reached off the GUI thread too, the form taking no input meanwhile: each run opens it on
// its own thread, uses it there and closes it when done, since a Qt SQL connection belongs to the thread that
// opened it. Its file is named on the GUI thread, before a run starts. Closing the form in the middle does not
// wait: the rows being appended are appended, and the form is not touched any more.
class OnlineErpPartsSource : public SearchablePartsSource
{
  public:
    // publisher: the program's, which runs the thread that "自动发布" starts.
    OnlineErpPartsSource(const SearchSourceWidgets &widgets, const Session &session, AutoPublishRunner *publisher);

    QList<GridColumn> gridColumns() const override;
    QList<CodeItem> stateFilterItems() const override;
    // The online form's selection box and tip change only through the box and the clear action: picks in the
    // grid and a search leave them as they are.
    bool selectionFollowsGrid() const override { return false; }
    // Checks the account and both sources, then the work database: it must take the rows of a page. The grid
    // is emptied.
    void prepareSearchWhileBusy(SearchPrepared prepared) override;
    // Asks the service for the page. A request that fails delivers an empty page and then says why; a reply
    // that refuses the search says so and leaves the paging fields as they were, as does a row that does
    // not convert, after the rows before it.
    void searchPage(const SearchRequest &request, PageDelivered delivered) override;
    // Reports the state of each uploaded row that the list does not name to the service, while the form
    // waits, then marks the rows whose state it stored. A row whose state the service did not store keeps the
    // state it had; the dealer is told once how many.
    void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) override;
    // Starts the publishing thread on the signed-in account; stops with a warning without a stored account.
    Outcome startPublishing(const PublishingSettings &settings) override;

    // Creates the work database's table when it is missing. A failure is reported, and the form is used all
    // the same: each search checks the work database again.
    void prepareWorkDatabase();
    // Asks for the companies, then for the warehouses of the first; the form takes no input until both are in.
    // An empty reply to the companies ends the filling there, without a word: the form is shown all the same.
    // Asked for while the work database is being prepared, they are asked for once it is.
    void loadSourceLists();
    // Another company was picked: its warehouses replace the stock source's items.
    void loadWarehousesOfCompany();

  private:
    // What follows a list request: go on, or the default error whose text is the reason the request failed or
    // its reply could not be read.
    using ListLoaded = std::function<void(const Outcome &loaded)>;
    // Fills the company list from the reply to its request, then asks for the warehouses.
    void showCompanies(const RequestReply &reply);
    // Asks the service for the warehouses of a company and fills the stock source with them; then follows.
    void loadWarehouseList(const QString &compNo, ListLoaded then);
    // Shows the page of parts that answered the search for request.
    void showPartsPage(const SearchPageRequest &page, const RequestReply &reply, const PageDelivered &delivered);
    // Marks the uploaded rows whose state the service stored; outcomes are in the order of partNos.
    void markReportedRows(const std::optional<QJsonArray> &failedParts, int syncType, const QStringList &partNos,
                          const QList<StateReportOutcome> &outcomes);

    SearchSourceWidgets m_widgets;
    const Session &m_session;
    QPointer<AutoPublishRunner> m_publisher;
    bool m_preparing = false;
    bool m_listsWaiting = false; // the lists were asked for while the work database was being prepared
};
