#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The one row shape that every import source delivers to the search grid and the upload.
enum class PartRowType { Int64, Text, Decimal, Int32 };

struct PartRowField {
    QString name;
    PartRowType type;
    int width = 0; // characters of a text field; decimals are 24 digits with 6 after the point
    QString label;
    bool required = false;
};

// The fields in their fixed order, RowNo first and QelSyncStateDesc last.
const QList<PartRowField> &partRowFields();

// A part row's values, one for each of partRowFields() in their order; a null QVariant is a missing value.
// The grid holds part rows in this shape, with partRowFieldNames() as its field list.
using PartRowValues = QVector<QVariant>;

// The names of partRowFields(), in their order.
const QStringList &partRowFieldNames();

// The place of a field in partRowFields() (exact name), -1 when there is none.
int partRowFieldIndex(const QString &name);

// An empty part row: every value missing.
PartRowValues emptyPartRow();

// The value a part row holds, and the work database stores, for value given to field. A missing value (null
// or invalid) stays missing; text is cut to the field's width (a floating-point number written in at most 15
// significant digits first); integers and decimals are converted to the field's type, text by its C reading
// (an empty or unreadable text is 0); a decimal keeps six places, so 16 * 1.15 is 18.4, not
// 18.400000000000002.
QVariant partFieldValue(const PartRowField &field, const QVariant &value);

// Every value of row converted by partFieldValue for its field.
PartRowValues convertedPartRow(PartRowValues row);

// The value row holds for the named field (exact name); a null QVariant when there is no such field.
QVariant partRowFieldValue(const PartRowValues &row, const QString &name);

// A choice of a code list: the text shown and the value stored.
struct CodeItem {
    QString text;
    QString value;
};

// Text of a publication state: 0 "未同步", 1 "未上架", 2 "已上架", 3 "已下架"; empty for any other value.
QString syncStateText(int state);

// Items of the publication-state filter, "全部" (-1) first; a new search form selects "未同步".
const QList<CodeItem> &syncStateFilterItems();
