#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// The ERP sources parts come from: the four ERP databases (the maker's ERP, Bossed in two series, SiHui) and
// the maker's online ERP service. The one name of a source inside the program, from the chooser's button to
// the publishing thread's cycle; the text the hidden kind edits and lists carry is made from it at that edge
// (erpSoftType). Each database source is a fixed set of names and SQL fragments, its profile; every statement
// sent to an ERP database is assembled from them (core/ErpStatements.h).
enum class ErpKind { Wexel, BossedWd, BossedOther, SiHui, OnlineErp };

// The source-kind text of a kind: "0" the maker's ERP, "1" Bossed (both series), "2" SiHui, "3" the online ERP.
QString erpSoftType(ErpKind kind);
// The kind a source-kind text names; none for any other text. The two Bossed series share "1", which reads as
// BossedWd: they share its Config.ini section, its column tables and its write-back too.
std::optional<ErpKind> erpKindOfSoftType(QStringView softType);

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

    // The columns the field-mapping dialog offers for every target (after its "无"), and the column "恢复默认"
    // picks for each target in record order (FieldTargets, core/FieldMappingTypes.h), empty where the database
    // has none; the first is the key column, which the dealer cannot change.
    QStringList mappingColumns;
    std::array<QString, 19> defaultMappingColumns;
};

// One entry of the import-source chooser: a product's edition, with where it keeps the stock over all
// warehouses, its prices and its company and warehouse lists. What an edition does not have stays empty.
struct ErpEdition {
    ErpKind kind;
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

// The profile of a database kind (one of ErpDatabaseKinds).
const ErpProfileData &erpProfile(ErpKind kind);
inline constexpr std::array<ErpKind, 4> ErpDatabaseKinds = {ErpKind::Wexel, ErpKind::BossedWd, ErpKind::BossedOther,
                                                            ErpKind::SiHui};
// The profile of a kind; nullptr for the online ERP, which has no database of the dealer's.
const ErpProfileData *erpDatabaseProfile(ErpKind kind);

// The Config.ini section of a database kind's connection and field mapping; the empty text for the online ERP.
QString erpSettingsSection(ErpKind kind);
