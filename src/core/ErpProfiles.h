#pragma once

#include <QString>

#include <array>

// The four ERP database sources. Each is a fixed set of names and SQL fragments; every statement sent to an
// ERP database is assembled from them (core/ErpStatements.h).
enum class ErpProfileKind { Wexel, BossedWD, BossedOther, SiHui };

// The descriptive upload fields in the order the parts query lists them. The unit has no filter edit.
enum ErpTextField {
    efPartName,
    efPartNum,
    efPartUniversalNum,
    efOENo,
    efModeName,
    efPartUniversalMode,
    efBrand,
    efArea,
    efMake,
    efPartSpec,
    efStandard,
    efUnit,
    ErpTextFieldCount
};

// The part-row field name of a descriptive field ("PartName", "PartNum", ..., "Unit").
QString erpTextFieldName(ErpTextField field);

struct ErpTextFieldSource {
    QString item;         // select item used when the field mapping leaves the field empty
    QString filterColumn; // column its filter edit is matched against; empty: the source has none
};

// The tables and columns of one ERP product's database; every edition of the product shares them.
struct ErpDatabaseLayout {
    QString softType;        // source kind "0", "1" or "2"
    QString settingsSection; // Config.ini section of the connection and the field mapping

    QString partsTable;     // also the table that receives the publication-state column
    QString rowIdColumn;    // qualified, read as Rid
    QString keyColumn;      // qualified, read as PartNo
    QString headKeyColumns; // the row id and key items that end the query head

    std::array<ErpTextFieldSource, ErpTextFieldCount> textFields;

    QString stockTableOne; // stock of one warehouse
    QString stockColumn;   // default stock column of one warehouse and of all
    QString stockJoinOne;  // followed by the warehouse code and "' "
    QString priceTable;
    std::array<QString, 5> priceColumns; // default price columns 1 to 5; empty: none (the constant zero)

    QString writeBackTable; // table and key column the publication state is written back to
    QString writeBackKey;
    bool schemaStatementEndsWithBlank = false;
};

// One entry of the import-source chooser: a product's edition, with where it keeps the stock over all
// warehouses, its prices and its company and warehouse lists. What an edition does not have stays empty.
struct ErpEdition {
    ErpProfileKind kind;
    QString chooserText;     // entry of the import-source chooser
    QString searchFormClass; // class of the search form that serves the source
    QString defaultFieldConfigPartNo;

    QString stockTableAll; // stock over all warehouses (table or derived-table alias)
    // Joins, appended in this order: JoinAlways, then the stock join (StockJoinOne + code + "' " for one
    // warehouse, else StockJoinAll), then PriceJoin + company code + "' " when PriceJoin is not empty.
    QString joinAlways = {};
    QString stockJoinAll = {};
    QString priceJoin = {};

    bool hasPriceSource = false; // the source has a company (price-source) list
    QString companyStatement = {};
    // A warehouse list filtered by company: WarehouseHead + company literal + ") c " + WarehouseOrder;
    // without companies the fixed WarehouseStatement.
    QString warehouseHead = {};
    QString warehouseOrder = {};
    QString warehouseStatement = {};
};

// Everything the statements of one source are built from: its product's layout and its edition.
struct ErpProfileData : ErpDatabaseLayout, ErpEdition {
};

const ErpProfileData &erpProfile(ErpProfileKind kind);
inline constexpr std::array<ErpProfileKind, 4> AllErpProfileKinds = {
    ErpProfileKind::Wexel, ErpProfileKind::BossedWD, ErpProfileKind::BossedOther, ErpProfileKind::SiHui};

// The Config.ini section of a source kind ("0", "1", "2"); the empty text for any other kind.
QString erpSettingsSection(const QString &softType);
