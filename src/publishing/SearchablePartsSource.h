#pragma once

#include "core/SearchPaging.h"
#include "platform/base/Outcome.h"
#include "publishing/PartsSource.h"

#include <functional>

class QComboBox;
class QWidget;
class PartsGrid;
struct PublishingSettings;

// The widgets of its form that a searchable source fills: the stock and price source lists (priceFrom is none on
// a source without companies) and the grid, whose rows it replaces. The form owns and lays them out.
struct SearchSourceWidgets {
    QWidget *form = nullptr;
    QComboBox *stockFrom = nullptr;
    QComboBox *priceFrom = nullptr;
    PartsGrid *grid = nullptr;
};

// A parts source the dealer searches page by page (an ERP database, the online ERP service) and that
// publishes automatically. The search panel owns the filters and the paging fields with their keys and hands
// the source a request; the source fetches the page it names and runs the publishing thread on itself.
class SearchablePartsSource : public PartsSource
{
  public:
    // The choices of the state filter; the first "0" is selected.
    virtual QList<CodeItem> stateFilterItems() const = 0;
    // What must hold before the form reads its request: goes on, or stops with what the dealer is told (a
    // source may have said it already and moved the focus, and then stops silently).
    virtual Outcome prepareSearch() { return Outcome::goOn(); }
    // Gets how the preparation ended, on the GUI thread.
    using SearchPrepared = std::function<void(const Outcome &prepared)>;
    // prepareSearch for a source whose checks wait on a database: they run off the GUI thread while the form takes
    // no input, and prepared follows (never once the form has gone). By default prepareSearch, at once.
    virtual void prepareSearchWhileBusy(SearchPrepared prepared) { prepared(prepareSearch()); }
    // Gets a delivered page on the GUI thread: the form shows its rows and paging.
    using PageDelivered = std::function<void(const SearchPageResult &page)>;
    // Asks for the page request names and returns at once (only once prepareSearch went on); the form waits
    // disabled until delivered has the page. A page that fails is said by the source, which leaves the grid and the
    // paging fields as the failure leaves them.
    virtual void searchPage(const SearchRequest &request, PageDelivered delivered) = 0;
    // Starts the publishing thread on this source; the outcome says why it did not start. A start that goes
    // on waiting may still fail afterwards, and then says so itself.
    virtual Outcome startPublishing(const PublishingSettings &settings) = 0;
};
