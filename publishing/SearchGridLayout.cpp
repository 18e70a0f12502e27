/*
 * Builds the column lists of the parts search grid. SearchGridColumns puts the row number and
 * state columns first. After them comes, in MappedColumns order, one column for each part field
 * the mapping fills. DesignSearchGridColumns lists every part-row field with its label as title,
 * whatever the mapping holds. Both build each column through Column, which centres the titles and
 * right-aligns the footers.
 */
#include "publishing/SearchGridLayout.h"

#include "core/PartRow.h"

namespace
{
// One mappable grid column: the mapping member that must be non-empty for the column to appear,
// the grid field it shows, its width and its title.
struct MappedColumn {
    QString FieldConfig::*Target;
    const char *FieldName;
    int Width;
    const char *Title;
};

// Grid order, which differs from the record order of the mapping (Make comes before PartSpec).
const MappedColumn MappedColumns[] = {
    {&FieldConfig::FieldConfigValuePartNo, "PartNo", 150, "配件编码"},
    {&FieldConfig::FieldConfigValuePartName, "PartName", 200, "配件名称"},
    {&FieldConfig::FieldConfigValuePartNum, "PartNum", 150, "零件号"},
    {&FieldConfig::FieldConfigValuePartUniversalNum, "PartUniversalNum", 200, "通用件号"},
    {&FieldConfig::FieldConfigValueOENo, "OENo", 100, "OE号"},
    {&FieldConfig::FieldConfigValuePartModel, "ModeName", 200, "配件车型"},
    {&FieldConfig::FieldConfigValuePartUniversalMode, "PartUniversalMode", 200, "通用车型"},
    {&FieldConfig::FieldConfigValueBrand, "Brand", 100, "配件品牌"},
    {&FieldConfig::FieldConfigValueArea, "Area", 100, "配件产地"},
    {&FieldConfig::FieldConfigValueMake, "Make", 100, "品质"},
    {&FieldConfig::FieldConfigValuePartSpec, "PartSpec", 100, "配件规格"},
    {&FieldConfig::FieldConfigValueStandard, "Standard", 100, "配件标准"},
    {&FieldConfig::FieldConfigValueUnit, "Unit", 100, "销售单位"},
    {&FieldConfig::FieldConfigValueStockAmount, "StockAmount", 100, "库存"},
    {&FieldConfig::FieldConfigValueSalePrice1, "SalePrice1", 100, "价格1"},
    {&FieldConfig::FieldConfigValueSalePrice2, "SalePrice2", 100, "价格2"},
    {&FieldConfig::FieldConfigValueSalePrice3, "SalePrice3", 100, "价格3"},
    {&FieldConfig::FieldConfigValueSalePrice4, "SalePrice4", 100, "价格4"},
    {&FieldConfig::FieldConfigValueSalePrice5, "SalePrice5", 100, "价格5"},
};

// Titles are centred. Footers are right-aligned and vertically centred. Cell alignment is left as
// GridColumn sets it, unless a caller changes it afterwards.
GridColumn Column(const QString &fieldName, int width, const QString &title, const QString &footer = QString())
{
    GridColumn column;
    column.FieldName = fieldName;
    column.Width = width;
    column.Title = title;
    column.TitleAlignment = Qt::AlignCenter;
    column.FooterText = footer;
    column.FooterAlignment = Qt::AlignRight | Qt::AlignVCenter;
    return column;
}
} // namespace

QList<GridColumn> SearchGridColumns(const FieldConfig &fieldConfig)
{
    // These two always come first. The state column sits at index 1, whose footer holds the record
    // count that ShowSearchPage rewrites after each search.
    QList<GridColumn> columns{
        Column(QStringLiteral("RowNo"), 80, QStringLiteral("行号"), QStringLiteral("合计：")),
        Column(QStringLiteral("QelSyncStateDesc"), 150, QStringLiteral("配件状态"), QStringLiteral("记录数：0")),
    };
    for (const MappedColumn &mapped : MappedColumns) {
        // An empty mapping member drops its column. For example, a mapping that fills only PartNo
        // and PartName gives four columns: RowNo, the state, PartNo and PartName.
        if (!(fieldConfig.*mapped.Target).isEmpty())
            columns << Column(QString::fromUtf8(mapped.FieldName), mapped.Width, QString::fromUtf8(mapped.Title));
    }
    return columns;
}

// Unlike SearchGridColumns, this layout ignores any mapping. It takes its titles from the part-row
// fields, not from MappedColumns.
QList<GridColumn> DesignSearchGridColumns()
{
    // Every field of the part row but the state code, each titled with the field's label.
    static const std::pair<const char *, int> widths[] = {{"RowNo", 80},
                                                          {"QelSyncStateDesc", 150},
                                                          {"PartNo", 150},
                                                          {"PartName", 200},
                                                          {"PartNum", 150},
                                                          {"PartUniversalNum", 200},
                                                          {"OENo", 100},
                                                          {"ModeName", 200},
                                                          {"PartUniversalMode", 200},
                                                          {"Brand", 100},
                                                          {"Area", 100},
                                                          {"Make", 100},
                                                          {"PartSpec", 100},
                                                          {"Standard", 100},
                                                          {"Unit", 80},
                                                          {"StockAmount", 100},
                                                          {"SalePrice1", 100},
                                                          {"SalePrice2", 100},
                                                          {"SalePrice3", 100},
                                                          {"SalePrice4", 100},
                                                          {"SalePrice5", 100}};
    QList<GridColumn> columns;
    for (const auto &[name, width] : widths) {
        const QString fieldName = QLatin1String(name);
        QString title;
        // The title comes from a linear search of PartRowFields. A name missing there gets an
        // empty title, and if a name appears twice, the last label wins.
        for (const PartRowField &field : PartRowFields())
            if (field.Name == fieldName)
                title = field.Label;
        QString footer;
        // Here the record-count footer sits on PartName, not on the state column as in
        // SearchGridColumns.
        if (fieldName == QLatin1String("RowNo"))
            footer = QStringLiteral("合计：");
        else if (fieldName == QLatin1String("PartName"))
            footer = QStringLiteral("记录数：0");
        columns << Column(fieldName, width, title, footer);
        // Only the state description is centred in its cells.
        if (fieldName == QLatin1String("QelSyncStateDesc"))
            columns.last().Alignment = Qt::AlignCenter;
    }
    return columns;
}
