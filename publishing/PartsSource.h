#pragma once

#include "core/PartRow.h"
#include "platform/widgets/PartsGrid.h"

#include <QJsonArray>
#include <QList>

#include <optional>

struct PublishingSettings;

// The place a search panel's parts come from: an ERP database, the online ERP service. The panel owns the
// filters, the grid, the selection, the paging fields and their keys; the source says what the grid shows
// and does whatever needs the source itself.
class PartsSource
{
  public:
    virtual ~PartsSource() = default;

    // The grid's columns until a field mapping lays it out.
    virtual QList<GridColumn> gridColumns() const = 0;
    // The choices of the state filter; the first "0" is selected.
    virtual QList<CodeItem> stateFilterItems() const = 0;
    // Whether the select-all box and its tip follow the rows the dealer picks in the grid and start over,
    // unticked, with each search; otherwise only the box and the clear action change them.
    virtual bool selectionFollowsGrid() const { return true; }
    // Asks for the page that the filters and paging fields name and returns at once; the form waits
    // disabled until the page is in the grid, with the paging fields and the record count.
    virtual void searchPage() = 0;
    // After an upload: marks the selected rows that the failed-parts list does not name with the state
    // syncType + 1 and stores it where the source keeps it.
    virtual void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) = 0;
    // Starts the publishing thread on this source; returns only when it runs, else ends with Abort().
    virtual void startPublishing(const PublishingSettings &settings) = 0;
};
