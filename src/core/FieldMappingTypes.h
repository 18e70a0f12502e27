#pragma once

#include "core/ErpProfiles.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Which ERP column supplies each upload field of one source. Always copied by value: the search form, the
// mapping dialog and the publishing thread each keep their own copy. An empty value means "not mapped":
// the queries use the source's default column and the grid shows no column for the field.
struct FieldConfig {
    std::optional<ErpKind> kind; // the source; none: no mapping loaded
    QString softVersion;         // empty for the ERP database forms
    QString fieldConfigValuePartNo;
    QString fieldConfigValuePartName;
    QString fieldConfigValueOENo;
    QString fieldConfigValuePartNum;
    QString fieldConfigValuePartUniversalNum;
    QString fieldConfigValueBrand;
    QString fieldConfigValuePartModel;
    QString fieldConfigValuePartUniversalMode;
    QString fieldConfigValueArea;
    QString fieldConfigValuePartSpec;
    QString fieldConfigValueStandard;
    QString fieldConfigValueMake;
    QString fieldConfigValueUnit;
    QString fieldConfigValueStockAmount;
    QString fieldConfigValueSalePrice1;
    QString fieldConfigValueSalePrice2;
    QString fieldConfigValueSalePrice3;
    QString fieldConfigValueSalePrice4;
    QString fieldConfigValueSalePrice5;

    friend bool operator==(const FieldConfig &, const FieldConfig &) = default;
};

// One upload field of the mapping: its name, the dialog's label and combo, the Config.ini key, the field of
// the part row it feeds, and its value in FieldConfig.
struct FieldTarget {
    QStringView name;
    QStringView label;
    QStringView comboName;
    QStringView settingsKey;
    QStringView rowField;
    QString FieldConfig::*value;
};

// The 19 targets in record order (the order of the keys, of the dialog's tab order and of every loop).
inline constexpr std::array<FieldTarget, 19> FieldTargets{{
    {u"PartNo", u"配件编码：", u"partNoCombo", u"FieldConfigPartNo", u"PartNo", &FieldConfig::fieldConfigValuePartNo},
    {u"PartName", u"配件名称：", u"partNameCombo", u"FieldConfigPartName", u"PartName",
     &FieldConfig::fieldConfigValuePartName},
    {u"OENo", u"OE    号：", u"oeNoCombo", u"FieldConfigOENo", u"OENo", &FieldConfig::fieldConfigValueOENo},
    {u"PartNum", u"零 件 号：", u"partNumCombo", u"FieldConfigPartNum", u"PartNum",
     &FieldConfig::fieldConfigValuePartNum},
    {u"PartUniversalNum", u"通用件号：", u"partUniversalNumCombo", u"FieldConfigPartUniversalNum", u"PartUniversalNum",
     &FieldConfig::fieldConfigValuePartUniversalNum},
    {u"Brand", u"配件品牌：", u"brandCombo", u"FieldConfigBrand", u"Brand", &FieldConfig::fieldConfigValueBrand},
    {u"PartModel", u"配件车型：", u"partModelCombo", u"FieldConfigPartModel", u"ModeName",
     &FieldConfig::fieldConfigValuePartModel},
    {u"PartUniversalMode", u"通用车型：", u"partUniversalModeCombo", u"FieldConfigPartUniversalMode",
     u"PartUniversalMode", &FieldConfig::fieldConfigValuePartUniversalMode},
    {u"Area", u"配件产地：", u"areaCombo", u"FieldConfigArea", u"Area", &FieldConfig::fieldConfigValueArea},
    {u"PartSpec", u"配件规格：", u"partSpecCombo", u"FieldConfigPartSpec", u"PartSpec",
     &FieldConfig::fieldConfigValuePartSpec},
    {u"Standard", u"配件标准：", u"standardCombo", u"FieldConfigStandard", u"Standard",
     &FieldConfig::fieldConfigValueStandard},
    {u"Make", u"配件品质：", u"makeCombo", u"FieldConfigMake", u"Make", &FieldConfig::fieldConfigValueMake},
    {u"Unit", u"销售单位：", u"unitCombo", u"FieldConfigUnit", u"Unit", &FieldConfig::fieldConfigValueUnit},
    {u"StockAmount", u"配件库存：", u"stockAmountCombo", u"FieldConfigStockAmount", u"StockAmount",
     &FieldConfig::fieldConfigValueStockAmount},
    {u"SalePrice1", u"销售价格1", u"salePrice1Combo", u"FieldConfigSalePrice1", u"SalePrice1",
     &FieldConfig::fieldConfigValueSalePrice1},
    {u"SalePrice2", u"销售价格2", u"salePrice2Combo", u"FieldConfigSalePrice2", u"SalePrice2",
     &FieldConfig::fieldConfigValueSalePrice2},
    {u"SalePrice3", u"销售价格3", u"salePrice3Combo", u"FieldConfigSalePrice3", u"SalePrice3",
     &FieldConfig::fieldConfigValueSalePrice3},
    {u"SalePrice4", u"销售价格4", u"salePrice4Combo", u"FieldConfigSalePrice4", u"SalePrice4",
     &FieldConfig::fieldConfigValueSalePrice4},
    {u"SalePrice5", u"销售价格5", u"salePrice5Combo", u"FieldConfigSalePrice5", u"SalePrice5",
     &FieldConfig::fieldConfigValueSalePrice5},
}};

// Index of a target by its name ("PartModel") or -1.
int fieldTargetIndex(QStringView name);

// The mapped column of target i (0..18) in record order.
inline QString &fieldValue(FieldConfig &config, int i)
{
    return config.*FieldTargets[i].value;
}
inline const QString &fieldValue(const FieldConfig &config, int i)
{
    return config.*FieldTargets[i].value;
}

// Reads the 19 keys of the source's section: FieldConfigPartNo with partNoDefault when absent, the other keys
// with the empty default; stored values are taken unchanged. The kind and softVersion are copied in.
FieldConfig readFieldConfig(ErpKind kind, const QString &softVersion, const QString &partNoDefault);
// Writes the 19 keys to the section of config.kind, in record order, each value as it is; false when any
// of them could not be written (the others are written all the same).
bool writeFieldConfig(const FieldConfig &config);
