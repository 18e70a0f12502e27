/*
 * Turns a sheet the dealer filled in into part rows. excelHeaderColumns scans the first used row
 * for the fixed titles, excelFieldColumns turns that into one entry per title (its part-row field,
 * sheet column and number flag), and excelPartRow reads one sheet row at a time through that list,
 * so the header is matched once per sheet, not per row. Number columns take a cell's number
 * directly and parse other cells' text in the dealer's format. The template helpers find the
 * shipped template, derive the name it is saved under and copy it there.
 */
#include "core/ExcelPartSheet.h"

#include "core/PartUpload.h"
#include "core/ProgramSettings.h"
#include "platform/xls/XlsSheetReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <optional>

const QList<ExcelTitle> &excelHeaderTitles()
{
    // Built on the first call only; callers receive a reference to this one list, and its order
    // decides the order of the field list excelFieldColumns produces.
    static const QList<ExcelTitle> titles{
        {QStringLiteral("配件编码"), QStringLiteral("PartNo")},
        {QStringLiteral("配件名称"), QStringLiteral("PartName")},
        {QStringLiteral("零件号"), QStringLiteral("PartNum")},
        {QStringLiteral("通用件号"), QStringLiteral("PartUniversalNum")},
        {QStringLiteral("OE号"), QStringLiteral("OENo")},
        {QStringLiteral("配件车型"), QStringLiteral("ModeName")},
        {QStringLiteral("通用车型"), QStringLiteral("PartUniversalMode")},
        {QStringLiteral("配件品牌"), QStringLiteral("Brand")},
        {QStringLiteral("配件产地"), QStringLiteral("Area")},
        {QStringLiteral("品质"), QStringLiteral("Make")},
        {QStringLiteral("配件规格"), QStringLiteral("PartSpec")},
        {QStringLiteral("配件标准"), QStringLiteral("Standard")},
        {QStringLiteral("销售单位"), QStringLiteral("Unit")},
        {QStringLiteral("库存"), QStringLiteral("StockAmount"), true},
        {QStringLiteral("价格1"), QStringLiteral("SalePrice1"), true},
        {QStringLiteral("价格2"), QStringLiteral("SalePrice2"), true},
        {QStringLiteral("价格3"), QStringLiteral("SalePrice3"), true},
        {QStringLiteral("价格4"), QStringLiteral("SalePrice4"), true},
        {QStringLiteral("价格5"), QStringLiteral("SalePrice5"), true},
    };
    return titles;
}

QHash<QString, int> excelHeaderColumns(const XlsSheet &sheet)
{
    QHash<QString, int> columns;
    const int headerRow = sheet.firstRow();
    for (int col = sheet.firstCol(); col <= sheet.lastCol(); ++col) {
        if (!sheet.cellExists(headerRow, col))
            continue;
        const QString text = sheet.asString(headerRow, col);
        for (const ExcelTitle &title : excelHeaderTitles()) {
            if (text == title.title) {
                columns.insert(title.fieldName, col);
                // A cell matches at most one title; stopping here only ends the search for that
                // cell, and the outer loop goes on to the next column.
                break;
            }
        }
    }
    return columns;
}

Result<QVariant> excelNumberValue(const QString &text, const UserNumberFormat &format)
{
    // A null QVariant, not 0.0: an empty text in a number column stays without a value instead of
    // becoming zero.
    if (text.isEmpty())
        return QVariant();
    const Result<double> number = userNumberFromText(text, format);
    // The parse error is handed on unchanged, so the caller shows its text to the dealer.
    if (!number.goesOn())
        return number.outcome();
    return QVariant(*number);
}

QList<ExcelFieldColumn> excelFieldColumns(const XlsSheet &sheet)
{
    const QHash<QString, int> columns = excelHeaderColumns(sheet);
    QList<ExcelFieldColumn> fields;
    // value's default of -1 marks a title missing from the header; excelPartRow fills such a field
    // with 0 or an empty text.
    for (const ExcelTitle &title : excelHeaderTitles())
        fields << ExcelFieldColumn{partRowFieldIndex(title.fieldName), columns.value(title.fieldName, -1),
                                   title.number};
    return fields;
}

Result<PartRowValues> excelPartRow(const XlsSheet &sheet, int row, const QList<ExcelFieldColumn> &columns, int rowNo,
                                   const UserNumberFormat &format)
{
    // Looked up on the first call and reused for every later row.
    static const int rowNoField = partRowFieldIndex(QStringLiteral("RowNo"));
    static const int stateField = partRowFieldIndex(QStringLiteral("QelSyncState"));
    static const int stateDescField = partRowFieldIndex(QStringLiteral("QelSyncStateDesc"));
    PartRowValues values = emptyPartRow();
    values[rowNoField] = rowNo;
    for (const ExcelFieldColumn &column : columns) {
        QVariant &value = values[column.field];
        if (column.column < 0) {
            // No column in the sheet: the field still gets a value of its kind, so every listed
            // field is set.
            value = column.number ? QVariant(0.0) : QVariant(QStringLiteral(""));
        } else if (column.number) {
            // A number cell's number as it is; only a text is read in the dealer's format. A value that is no
            // finite number (a damaged file's) is none, as its empty text was.
            const std::optional<double> number = sheet.number(row, column.column);
            // No number in the cell (a text or an empty cell): its shown text is parsed instead,
            // and a failure ends the whole row.
            if (!number) {
                Result<QVariant> read = excelNumberValue(sheet.asString(row, column.column), format);
                if (!read.goesOn())
                    return read.outcome();
                value = std::move(read).value();
            } else if (std::isfinite(*number)) {
                // Turns negative zero into plain zero (-0.0 == 0 holds, so 0.0 is stored). A NaN
                // or infinity leaves the field as emptyPartRow set it.
                value = *number == 0 ? 0.0 : *number;
            }
        } else {
            // A missing cell reads as a null text, which the database would store as NULL: an empty cell is
            // stored as an empty text.
            const QString text = sheet.asString(row, column.column);
            value = text.isNull() ? QStringLiteral("") : text;
        }
    }
    // Set after the loop, so no sheet column can overwrite the state of a freshly read row.
    values[stateField] = 0;
    values[stateDescField] = QStringLiteral("未同步");
    return values;
}

QString excelTemplateFileName()
{
    return programFolder() + QStringLiteral("ExcelTemplate/Excel模板.xls");
}

QString excelTemplateTarget(const QString &chosen)
{
    const QString name = QFileInfo(chosen).fileName();
    // Searched in the file name only, so a dot in a folder name never counts: "/a.b/parts" has no
    // dot in "parts" and gets ".xls" appended.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return extension == QLatin1String(".xls") ? chosen : chosen + QStringLiteral(".xls");
}

Outcome copyExcelTemplate(const QString &source, const QString &target)
{
    const auto refused = [](const QString &text) {
        return Outcome::message(text, QStringLiteral("警告"), MessageIcon::Warning);
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("找不到Excel模板文件：") + QDir::toNativeSeparators(source));
    const QByteArray content = in.readAll();
    in.close();
    // The dealer's file at the target stays as it was unless the whole template has been written.
    QSaveFile out(target);
    // QSaveFile writes to a temporary file; a short write or a failed commit leaves the target
    // untouched, and errorString tells why.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        return refused(QStringLiteral("无法保存Excel模板到：") + QDir::toNativeSeparators(target) + QLatin1Char('\n') +
                       out.errorString());
    return Outcome::goOn();
}
