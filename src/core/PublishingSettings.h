#pragma once

#include <QString>

// What automatic publishing runs with, as the dealer sets it up in its settings dialog: the dialog fills it,
// the search form hands it whole to the publishing worker before the worker starts.
struct PublishingSettings {
    int periodIndex = 2;          // the period chosen, 1 to 12; a value edited by hand outside that range selects none
    int periodMs = 0;             // the pause after each cycle, in milliseconds
    QString companyCode;          // the price source; empty: none
    QString warehouseCode;        // the stock source; empty: the total over all warehouses
    bool hasPriceSource = false;  // a price source was offered; tells the two Bossed series apart
    int platformPriceType = 0;    // 0 the platform price is sent, 1 hidden
    int circlePriceType = 0;      // 0 the circle price is sent, 1 hidden
    int stockAmountType = 0;      // 0 the real stock is sent, 1 hidden
    double platformPriceRate = 0; // factor of the platform price; 0 when hidden
    double circlePriceRate = 0;
    QString platformPriceLevel; // price level of the platform price, "SalePrice1" to "SalePrice5"; empty when hidden
    QString circlePriceLevel;

    // Only the period is kept in Config.ini ("UserConfig" / "IntervalPeriodIndex", 2 when missing or not a
    // number); sources, prices and stock are chosen anew every time publishing starts. Both open the file on
    // every call.
    static PublishingSettings load();
    // False when Config.ini could not be written.
    bool save() const;
};
