/*
 * Holds the fixed tables behind the part row: the field list, the text of each publication state,
 * and the choices of the state filter. Both lists are function-local statics. Each is built once,
 * on its first call, and returned by reference, so every caller shares the same list for the life
 * of the program.
 */
#include "core/PartRow.h"

const QList<PartRowField> &PartRowFields()
{
    using T = PartRowType;
    // The entries are in column order: name, type, width, label, then Required where it is given.
    // Entries that leave Required out get false, so only PartNo, StockAmount and SalePrice1 are
    // required. Width is 0 for every non-text type.
    static const QList<PartRowField> fields = {
        {QStringLiteral("RowNo"), T::Int64, 0, QStringLiteral("行号")},
        {QStringLiteral("PartNo"), T::Text, 100, QStringLiteral("配件编码"), true},
        {QStringLiteral("PartName"), T::Text, 200, QStringLiteral("配件名称")},
        {QStringLiteral("PartNum"), T::Text, 100, QStringLiteral("零件号")},
        {QStringLiteral("PartUniversalNum"), T::Text, 600, QStringLiteral("通用件号")},
        {QStringLiteral("OENo"), T::Text, 1000, QStringLiteral("OE号")},
        {QStringLiteral("PartSpec"), T::Text, 100, QStringLiteral("配件规格")},
        {QStringLiteral("ModeName"), T::Text, 400, QStringLiteral("配件车型")},
        {QStringLiteral("PartUniversalMode"), T::Text, 600, QStringLiteral("通用车型")},
        {QStringLiteral("Brand"), T::Text, 200, QStringLiteral("配件品牌")},
        {QStringLiteral("Area"), T::Text, 50, QStringLiteral("配件产地")},
        {QStringLiteral("Make"), T::Text, 4, QStringLiteral("品质")},
        {QStringLiteral("Standard"), T::Text, 20, QStringLiteral("配件标准")},
        {QStringLiteral("Unit"), T::Text, 10, QStringLiteral("销售单位")},
        {QStringLiteral("StockAmount"), T::Decimal, 0, QStringLiteral("库存"), true},
        {QStringLiteral("SalePrice1"), T::Decimal, 0, QStringLiteral("价格1"), true},
        {QStringLiteral("SalePrice2"), T::Decimal, 0, QStringLiteral("价格2")},
        {QStringLiteral("SalePrice3"), T::Decimal, 0, QStringLiteral("价格3")},
        {QStringLiteral("SalePrice4"), T::Decimal, 0, QStringLiteral("价格4")},
        {QStringLiteral("SalePrice5"), T::Decimal, 0, QStringLiteral("价格5")},
        {QStringLiteral("QelSyncState"), T::Int32, 0, QStringLiteral("配件状态1")},
        {QStringLiteral("QelSyncStateDesc"), T::Text, 100, QStringLiteral("配件状态")},
    };
    return fields;
}

QString SyncStateText(int state)
{
    // Codes 0 to 3 match the filter values "0" to "3" in SyncStateFilterItems. Any other code
    // falls to the default, so the caller must cope with empty text.
    switch (state) {
    case 0: return QStringLiteral("未同步");
    case 1: return QStringLiteral("未上架");
    case 2: return QStringLiteral("已上架");
    case 3: return QStringLiteral("已下架");
    default: return QString();
    }
}

const QList<CodeItem> &SyncStateFilterItems()
{
    // Values are strings, not numbers. "-1" and "4" exist only in the filter: SyncStateText
    // returns empty text for both.
    static const QList<CodeItem> items = {
        {QStringLiteral("全部"), QStringLiteral("-1")},  {QStringLiteral("未同步"), QStringLiteral("0")},
        {QStringLiteral("未上架"), QStringLiteral("1")}, {QStringLiteral("已上架"), QStringLiteral("2")},
        {QStringLiteral("已下架"), QStringLiteral("3")}, {QStringLiteral("未上架或已上架"), QStringLiteral("4")},
    };
    return items;
}
