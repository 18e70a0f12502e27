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
QString ErpTextFieldName(ErpTextField field);

struct ErpTextFieldSource {
    QString Item;         // select item used when the field mapping leaves the field empty
    QString FilterColumn; // column its filter edit is matched against; empty: the source has none
};

// The tables and columns of one ERP product's database; every edition of the product shares them.
struct ErpDatabaseLayout {
    QString SoftType;        // source kind "0", "1" or "2"
    QString SettingsSection; // Config.ini section of the connection and the field mapping

    QString PartsTable;     // also the table that receives the publication-state column
    QString RowIdColumn;    // qualified, read as Rid
    QString KeyColumn;      // qualified, read as PartNo
    QString HeadKeyColumns; // the row id and key items that end the query head

    std::array<ErpTextFieldSource, ErpTextFieldCount> TextFields;

    QString StockTableOne; // stock of one warehouse
    QString StockColumn;   // default stock column of one warehouse and of all
    QString StockJoinOne;  // followed by the warehouse code and "' "
    QString PriceTable;
    std::array<QString, 5> PriceColumns; // default price columns 1 to 5; empty: none (the constant zero)

    QString WriteBackTable; // table and key column the publication state is written back to
    QString WriteBackKey;
    bool SchemaStatementEndsWithBlank = false;
};

// One entry of the import-source chooser: a product's edition, with where it keeps the stock over all
// warehouses, its prices and its company and warehouse lists. What an edition does not have stays empty.
struct ErpEdition {
    ErpProfileKind Kind;
    QString ChooserText;     // entry of the import-source chooser
    QString SearchFormClass; // class of the search form that serves the source
    QString DefaultFieldConfigPartNo;

    QString StockTableAll; // stock over all warehouses (table or derived-table alias)
    // Joins, appended in this order: JoinAlways, then the stock join (StockJoinOne + code + "' " for one
    // warehouse, else StockJoinAll), then PriceJoin + company code + "' " when PriceJoin is not empty.
    QString JoinAlways = {};
    QString StockJoinAll = {};
    QString PriceJoin = {};

    bool HasPriceSource = false; // the source has a company (price-source) list
    QString CompanyStatement = {};
    // A warehouse list filtered by company: WarehouseHead + company literal + ") c " + WarehouseOrder;
    // without companies the fixed WarehouseStatement.
    QString WarehouseHead = {};
    QString WarehouseOrder = {};
    QString WarehouseStatement = {};
};

// Everything the statements of one source are built from: its product's layout and its edition.
struct ErpProfileData : ErpDatabaseLayout, ErpEdition {
};

const ErpProfileData &ErpProfile(ErpProfileKind kind);
inline constexpr std::array<ErpProfileKind, 4> AllErpProfileKinds = {
    ErpProfileKind::Wexel, ErpProfileKind::BossedWD, ErpProfileKind::BossedOther, ErpProfileKind::SiHui};

// The Config.ini section of a source kind ("0", "1", "2"); the empty text for any other kind.
QString ErpSettingsSection(const QString &softType);
