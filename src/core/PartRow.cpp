/*
 * Describes the single field layout of a part row and converts values into it. partRowFields is
 * the one table. The name list and the name-to-place hash are built from it on first use and then
 * reused, so its order fixes the place of every value in a PartRowValues. partFieldValue brings
 * one value to its field's type and width, and convertedPartRow applies the same rules to a whole
 * row in place, skipping values already in shape.
 */
#include "core/PartRow.h"

#include <QHash>

#include <cmath>

const QList<PartRowField> &partRowFields()
{
    using T = PartRowType;
    // This is a function-local static, built once on first call and returned by reference. Its
    // order is the index order of every PartRowValues, so reordering it moves every field's place.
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

const QStringList &partRowFieldNames()
{
    // The lambda runs once and copies the names out in the same order, e.g. RowNo at 0 and PartNo
    // at 1.
    static const QStringList names = [] {
        QStringList made;
        for (const PartRowField &field : partRowFields())
            made << field.name;
        return made;
    }();
    return names;
}

int partRowFieldIndex(const QString &name)
{
    // An upload looks up several fields of every row by name: an index built once keeps that a hash lookup.
    static const QHash<QString, int> places = [] {
        QHash<QString, int> made;
        for (int i = 0; i < partRowFieldNames().size(); ++i)
            made.insert(partRowFieldNames().at(i), i);
        return made;
    }();
    // The default of -1 answers any name not in the list, e.g. "partno" in lower case, since
    // matching is exact.
    return places.value(name, -1);
}

QVariant partRowFieldValue(const PartRowValues &row, const QString &name)
{
    // QVector::value gives a null QVariant for an index out of range, so an unknown name (-1) and
    // a row shorter than the field list both read as missing.
    return row.value(partRowFieldIndex(name));
}

PartRowValues emptyPartRow()
{
    return PartRowValues(partRowFields().size());
}

QVariant partFieldValue(const PartRowField &field, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // A value of the field's own type is kept as it is: a load of many rows converts millions of them.
    const int typeId = value.typeId();
    const bool floating = typeId == QMetaType::Double || typeId == QMetaType::Float;
    switch (field.type) {
    case PartRowType::Text: {
        // A string within the width is returned untouched. Make has width 4, so "ABCDEF" is cut to
        // "ABCD" below, while "AB" passes as is.
        if (typeId == QMetaType::QString &&
            (field.width <= 0 || static_cast<const QString *>(value.constData())->size() <= field.width))
            return value;
        // 'g' with 15 significant digits turns 16 * 1.15 into "18.4". Other types use QVariant's
        // own string conversion.
        QString text = floating ? QString::number(value.toDouble(), 'g', 15) : value.toString();
        if (field.width > 0 && text.size() > field.width)
            text.truncate(field.width);
        return text;
    }
    case PartRowType::Int32: return typeId == QMetaType::Int ? value : QVariant(value.toInt());
    case PartRowType::Int64: return typeId == QMetaType::LongLong ? value : QVariant(value.toLongLong());
    case PartRowType::Decimal: {
        // Numeric(24, 6): six decimals at most, so a price computed as 16 * 1.15 reads 18.4 in the grid and the
        // uploads, not 18.400000000000002.
        const double number = value.toDouble();
        // 18.400000000000002 times 1e6 rounds to 18400000, which divided back is 18.4. Magnitudes
        // of 1e12 and above pass through unrounded. The result is a double in every case, so an
        // integer 5 becomes 5.0.
        return std::abs(number) < 1e12 ? std::round(number * 1e6) / 1e6 : number;
    }
    }
    return value;
}

PartRowValues convertedPartRow(PartRowValues row)
{
    // In place: most values of a large load are of their field's type already and stay as they are.
    const QList<PartRowField> &fields = partRowFields();
    // resize pads a short row with null values and drops values past the last field, so the loop
    // can index every field.
    row.resize(fields.size());
    // Taking the row by value lets a caller move it in. data() detaches once, and the values are
    // then rewritten in place.
    QVariant *values = row.data();
    for (int i = 0; i < fields.size(); ++i) {
        const PartRowField &field = fields.at(i);
        QVariant &value = values[i];
        const int typeId = value.typeId();
        if (typeId == QMetaType::UnknownType)
            continue;
        if (field.type == PartRowType::Decimal && typeId == QMetaType::Double) {
            // The same six-place rounding as partFieldValue, done in the double's own storage
            // without a new QVariant.
            double &number = *static_cast<double *>(value.data());
            if (std::abs(number) < 1e12)
                number = std::round(number * 1e6) / 1e6;
            continue;
        }
        const bool ownType =
            (field.type == PartRowType::Text && typeId == QMetaType::QString &&
             (field.width <= 0 || static_cast<const QString *>(value.constData())->size() <= field.width)) ||
            (field.type == PartRowType::Int64 && typeId == QMetaType::LongLong) ||
            (field.type == PartRowType::Int32 && typeId == QMetaType::Int);
        // Only values of another type, or text longer than its width, go through partFieldValue.
        if (!ownType)
            value = partFieldValue(field, value);
    }
    return row;
}

QString syncStateText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("未同步");
    case 1: return QStringLiteral("未上架");
    case 2: return QStringLiteral("已上架");
    case 3: return QStringLiteral("已下架");
    default: return QString();
    }
}

const QList<CodeItem> &syncStateFilterItems()
{
    // The last item, value "4", joins the texts of states 1 and 2. syncStateText has no text for
    // it.
    static const QList<CodeItem> items = {
        {QStringLiteral("全部"), QStringLiteral("-1")},  {QStringLiteral("未同步"), QStringLiteral("0")},
        {QStringLiteral("未上架"), QStringLiteral("1")}, {QStringLiteral("已上架"), QStringLiteral("2")},
        {QStringLiteral("已下架"), QStringLiteral("3")}, {QStringLiteral("未上架或已上架"), QStringLiteral("4")},
    };
    return items;
}
