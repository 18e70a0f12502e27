#pragma once

#include "publishing/PartsSource.h"

struct PublishingSettings;

// A parts source the dealer searches page by page (an ERP database, the online ERP service) and that
// publishes automatically. The search panel owns the filters and the paging fields with their keys; the
// source fetches the page they name and runs the publishing thread on itself.
class SearchablePartsSource : public PartsSource
{
  public:
    // The choices of the state filter; the first "0" is selected.
    virtual QList<CodeItem> stateFilterItems() const = 0;
    // Asks for the page that the filters and paging fields name and returns at once; the form waits
    // disabled until the page is in the grid, with the paging fields and the record count.
    virtual void searchPage() = 0;
    // Starts the publishing thread on this source; returns only when it runs, else ends with abortSilently().
    virtual void startPublishing(const PublishingSettings &settings) = 0;
};
