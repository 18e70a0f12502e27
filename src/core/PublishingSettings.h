#pragma once

#include "core/PriceOptions.h"

#include <QString>

// What automatic publishing runs with, as the dealer sets it up in its settings dialog: the dialog fills it,
// the search form hands it whole to the publishing worker before the worker starts.
struct PublishingSettings {
    int periodIndex = 2;         // the period chosen, 1 to 12; a value edited by hand outside that range selects none
    int periodMs = 0;            // the pause after each cycle, in milliseconds
    QString companyCode;         // the price source; empty: none
    QString warehouseCode;       // the stock source; empty: the total over all warehouses
    bool hasPriceSource = false; // a price source was offered; tells the two Bossed series apart
    PriceOptions prices;         // the price columns, their multipliers and the stock sent; isOnSale unused

    // Only the period is kept in Config.ini ("UserConfig" / "IntervalPeriodIndex", 2 when missing or not a
    // number); sources, prices and stock are chosen anew every time publishing starts. Both open the file on
    // every call.
    static PublishingSettings load();
    // False when Config.ini could not be written.
    bool save() const;
};
