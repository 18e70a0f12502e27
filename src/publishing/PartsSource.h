#pragma once

#include "core/PartRow.h"
#include "platform/widgets/PartsGrid.h"

#include <QJsonArray>
#include <QList>

#include <optional>

struct SearchFormUpload;

// The place a parts panel's rows come from: an ERP database, the online ERP service, an Excel sheet. The
// panel owns the grid, the selection and the upload flow; the source says what the grid shows, what its
// upload needs beyond the shared flow, and stores the state of the parts that went up.
class PartsSource
{
  public:
    virtual ~PartsSource() = default;

    // The grid's columns until a field mapping lays it out.
    virtual QList<GridColumn> gridColumns() const = 0;
    // Whether the select-all box and its tip follow the rows the dealer picks in the grid and start over,
    // unticked, with each search; otherwise only the box and the clear action change them.
    virtual bool selectionFollowsGrid() const { return true; }
    // Adds what this source's upload needs to the shared one (shop and operator are set already): a check of
    // the selected rows, its own upload items, the summary shown also when nothing failed.
    virtual void adaptUpload(SearchFormUpload &) const {}
    // After an upload: marks the selected rows that the failed-parts list does not name with the state
    // syncType + 1 and stores it where the source keeps it.
    virtual void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) = 0;
    // The clear action, before the panel empties the grid: a source that appends its rows somewhere stops.
    virtual void clearRows() {}
};
