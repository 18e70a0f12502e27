/*
 * Builds the column lists of the parts grid: one for a field mapping, holding the columns whose
 * mapped target has text, and one fixed list for forms without a mapping. Both lists start with
 * the row number and the state column, and every column is built through the local column helper.
 * The mapped list walks a table of FieldConfig member pointers in grid order. The fixed list takes
 * widths from its own table and titles from partRowFields by field name.
 */
#include "publishing/SearchGridLayout.h"

#include "core/PartRow.h"

namespace
{
// Links a FieldConfig member, read through a member pointer, to the grid column it produces when
// that member holds text.
struct MappedColumn {
    QString FieldConfig::*target;
    // The grid field, which can differ from the member's name: the model's member maps to
    // ModeName.
    const char *fieldName;
    int width;
    const char *title;
};

// Grid order, which differs from the record order of the mapping (Make comes before PartSpec).
const MappedColumn MappedColumns[] = {
    {&FieldConfig::fieldConfigValuePartNo, "PartNo", 150, "配件编码"},
    {&FieldConfig::fieldConfigValuePartName, "PartName", 200, "配件名称"},
    {&FieldConfig::fieldConfigValuePartNum, "PartNum", 150, "零件号"},
    {&FieldConfig::fieldConfigValuePartUniversalNum, "PartUniversalNum", 200, "通用件号"},
    {&FieldConfig::fieldConfigValueOENo, "OENo", 100, "OE号"},
    {&FieldConfig::fieldConfigValuePartModel, "ModeName", 200, "配件车型"},
    {&FieldConfig::fieldConfigValuePartUniversalMode, "PartUniversalMode", 200, "通用车型"},
    {&FieldConfig::fieldConfigValueBrand, "Brand", 100, "配件品牌"},
    {&FieldConfig::fieldConfigValueArea, "Area", 100, "配件产地"},
    {&FieldConfig::fieldConfigValueMake, "Make", 100, "品质"},
    {&FieldConfig::fieldConfigValuePartSpec, "PartSpec", 100, "配件规格"},
    {&FieldConfig::fieldConfigValueStandard, "Standard", 100, "配件标准"},
    {&FieldConfig::fieldConfigValueUnit, "Unit", 100, "销售单位"},
    {&FieldConfig::fieldConfigValueStockAmount, "StockAmount", 100, "库存"},
    {&FieldConfig::fieldConfigValueSalePrice1, "SalePrice1", 100, "价格1"},
    {&FieldConfig::fieldConfigValueSalePrice2, "SalePrice2", 100, "价格2"},
    {&FieldConfig::fieldConfigValueSalePrice3, "SalePrice3", 100, "价格3"},
    {&FieldConfig::fieldConfigValueSalePrice4, "SalePrice4", 100, "价格4"},
    {&FieldConfig::fieldConfigValueSalePrice5, "SalePrice5", 100, "价格5"},
};

// Every column gets a centred title and a right-aligned, vertically centred footer; when no footer
// is given, the footer text stays empty.
GridColumn column(const QString &fieldName, int width, const QString &title, const QString &footer = QString())
{
    GridColumn column;
    column.fieldName = fieldName;
    column.width = width;
    column.title = title;
    column.titleAlignment = Qt::AlignCenter;
    column.footerText = footer;
    column.footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
    return column;
}
} // namespace

QList<GridColumn> searchGridColumns(const FieldConfig &fieldConfig)
{
    // Row number and state come first whatever the mapping; the state column's footer starts at a
    // count of zero.
    QList<GridColumn> columns{
        column(QStringLiteral("RowNo"), 80, QStringLiteral("行号"), QStringLiteral("合计：")),
        column(QStringLiteral("QelSyncStateDesc"), 150, QStringLiteral("配件状态"), QStringLiteral("记录数：0")),
    };
    for (const MappedColumn &mapped : MappedColumns) {
        // Example: a mapping with only the part number and brand set gives RowNo,
        // QelSyncStateDesc, PartNo and Brand, four columns in the table's order.
        if (!(fieldConfig.*mapped.target).isEmpty())
            columns << column(QString::fromUtf8(mapped.fieldName), mapped.width, QString::fromUtf8(mapped.title));
    }
    return columns;
}

QList<GridColumn> designSearchGridColumns()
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
        // A name with no matching field keeps an empty title; with two matches the last one wins.
        for (const PartRowField &field : partRowFields())
            if (field.name == fieldName)
                title = field.label;
        QString footer;
        // Only the row number and the part name get footers in this layout.
        if (fieldName == QLatin1String("RowNo"))
            footer = QStringLiteral("合计：");
        else if (fieldName == QLatin1String("PartName"))
            footer = QStringLiteral("记录数：0");
        columns << column(fieldName, width, title, footer);
        // Set after the append, on the list's last column: the cell alignment of the state column,
        // apart from the title alignment that column() sets.
        if (fieldName == QLatin1String("QelSyncStateDesc"))
            columns.last().alignment = Qt::AlignCenter;
    }
    return columns;
}
