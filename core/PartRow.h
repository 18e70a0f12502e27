#pragma once

#include <QList>
#include <QString>

// The one row shape that every import source delivers to the search grid and the upload.
enum class PartRowType { Int64, Text, Decimal, Int32 };

struct PartRowField {
    QString Name;
    PartRowType Type;
    int Width = 0; // characters of a text field; decimals are 24 digits with 6 after the point
    QString Label;
    bool Required = false;
};

// The fields in their fixed order, RowNo first and QelSyncStateDesc last.
const QList<PartRowField> &PartRowFields();

// A choice of a code list: the text shown and the value stored.
struct CodeItem {
    QString Text;
    QString Value;
};

// Text of a publication state: 0 "未同步", 1 "未上架", 2 "已上架", 3 "已下架"; empty for any other value.
QString SyncStateText(int state);

// Items of the publication-state filter, "全部" (-1) first; a new search form selects "未同步".
const QList<CodeItem> &SyncStateFilterItems();
