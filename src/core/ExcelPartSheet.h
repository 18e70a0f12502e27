#pragma once

#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "platform/base/Outcome.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class XlsSheet;

// How a sheet filled in by the dealer becomes part rows: the header titles, the template and its copy.

// A header title and the part-row field whose column it names.
struct ExcelTitle {
    QString title;
    QString fieldName;
    bool number = false; // stock and prices; the rest are text
};

// The titles in the order they are tried: "配件编码" (PartNo) first, "价格5" (SalePrice5) last.
const QList<ExcelTitle> &excelHeaderTitles();

// The column of each field whose title stands in the header row (the sheet's first used row): a cell
// names a field when its text equals the title exactly (case, blanks and full-width characters count).
// With two columns of one title the rightmost counts. Fields without a column are absent.
QHash<QString, int> excelHeaderColumns(const XlsSheet &sheet);

// The value a cell's text gives a number field: none for an empty text, else the number in the user's
// regional format; the default error "'<text>' is not a valid floating point value" for a text that is not a
// number, which the dealer corrects in the sheet.
Result<QVariant> excelNumberValue(const QString &text, const UserNumberFormat &format = {});

// Where the values of a field of the part row come from: the sheet's column of its title (-1: none carries it).
struct ExcelFieldColumn {
    int field; // in partRowFields()
    int column;
    bool number;
};
// The fields of excelHeaderTitles() in their order, each with its column in the sheet (excelHeaderColumns).
QList<ExcelFieldColumn> excelFieldColumns(const XlsSheet &sheet);

// The part row of a sheet's row, numbered rowNo, not yet converted to its fields: a field without a column is 0
// (numbers) or an empty text; a number field takes a number cell's number and reads any other cell's text by
// excelNumberValue (an empty one is missing); a text field takes the cell's text as the reader shows it (a
// number in the dealer's format), an empty cell an empty text; the state is 0 "未同步". A number field's text
// that is not a number stops the row with excelNumberValue's error.
Result<PartRowValues> excelPartRow(const XlsSheet &sheet, int row, const QList<ExcelFieldColumn> &columns, int rowNo,
                                   const UserNumberFormat &format);

// The template handed out: "ExcelTemplate/Excel模板.xls" under the program's folder, wherever it was started from.
QString excelTemplateFileName();

// The name the template is saved under: the chosen name, with ".xls" appended unless its extension (from
// the last dot of the file name on) is exactly ".xls": parts -> parts.xls, parts.txt -> parts.txt.xls,
// parts.XLS -> parts.XLS.xls.
QString excelTemplateTarget(const QString &chosen);

// Copies the template to target, replacing a file there only once the copy is complete. A template that is
// missing or a target that cannot be written stops with the warning "警告" that says so.
Outcome copyExcelTemplate(const QString &source, const QString &target);
