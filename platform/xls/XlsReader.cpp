#include "platform/xls/XlsReader.h"

#include "platform/vcl/Abort.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <freexl.h>

#include <cmath>

namespace
{

// Closes the FreeXL handle on every way out (FreeXL wants a close also after a failed open).
struct THandle {
    // Set by freexl_open through its address; null means there is nothing to close.
    const void *Value = nullptr;
    ~THandle()
    {
        if (Value)
            freexl_close(Value);
    }
};

// A missing file shows the full path and other codes only the file name; any code not listed gets
// the not-an-.xls text with the code appended.
QString OpenErrorText(int code, const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("找不到Excel文件：") + fileName;
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足，无法读取Excel文件：") + name;
    default: break;
    }
    return QStringLiteral("无法读取Excel文件“%1”：它不是Excel 97-2003工作簿（.xls），或文件已损坏（错误代码 %2）。")
        .arg(name)
        .arg(code);
}

// Numbers go through XlsNumberText, text and date/time kinds return FreeXL's UTF-8 text (empty
// when null), and any other type gives an empty string.
QString CellText(const FreeXL_CellValue &cell, QChar decimalSeparator)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: return XlsNumberText(cell.value.int_value, decimalSeparator);
    case FREEXL_CELL_DOUBLE: return XlsNumberText(cell.value.double_value, decimalSeparator);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default: return {};
    }
}

} // namespace

QString XlsNumberText(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return {};
    QString text;
    // Whole numbers under 1e15 in magnitude print as integers, so 12.0 gives "12" and -3.0 gives
    // "-3"; others, such as 12.5 or 1e20, use Qt's shortest fixed-point text.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        text = QString::number(qint64(value));
    else
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    // With ',' as separator, 12.5 gives "12,5".
    if (decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

// ---- TXlsSheet ----

bool TXlsSheet::CellExists(int row, int col) const
{
    // The index is computed in 64 bits before the bound check, and a column at or past FColumns is
    // refused so it cannot wrap into the next row.
    if (row < 0 || col < 0 || col >= FColumns || qint64(row) * FColumns + col >= FExists.size())
        return false;
    return FExists.at(row * FColumns + col);
}

QString TXlsSheet::AsString(int row, int col) const
{
    return CellExists(row, col) ? FTexts.at(row * FColumns + col) : QString();
}

void TXlsSheet::SetCell(int row, int col, const QString &text)
{
    FTexts[row * FColumns + col] = text;
    FExists[row * FColumns + col] = true;
    // The first cell starts the used range at itself, and later ones widen it: (2,3) then (0,5)
    // give rows 0 to 2 and columns 3 to 5.
    if (IsEmpty()) {
        FFirstRow = FLastRow = row;
        FFirstCol = FLastCol = col;
        return;
    }
    FFirstRow = qMin(FFirstRow, row);
    FLastRow = qMax(FLastRow, row);
    FFirstCol = qMin(FFirstCol, col);
    FLastCol = qMax(FLastCol, col);
}

// ---- TXlsReader ----

const TXlsSheet &TXlsReader::Sheet(int index) const
{
    // The index counts from 0 but the message counts from 1: Sheet(2) on a two-sheet workbook
    // names sheet 3.
    if (index < 0 || index >= FSheets.size())
        throw Exception(QStringLiteral("Excel文件中没有第%1个工作表。").arg(index + 1));
    return FSheets.at(index);
}

void TXlsReader::Read()
{
    FSheets.clear();
    if (FileName.isEmpty())
        throw Exception(QStringLiteral("没有指定要读取的Excel文件。"));
    // FreeXL opens whatever it is given; a folder would only give a confusing error.
    const QFileInfo info(FileName);
    if (!info.exists())
        throw Exception(OpenErrorText(FREEXL_FILE_NOT_FOUND, FileName));
    // A folder gets the not-an-.xls text, since FREEXL_INVALID_CFBF_HEADER falls to the default
    // case of OpenErrorText.
    if (!info.isFile())
        throw Exception(OpenErrorText(FREEXL_INVALID_CFBF_HEADER, FileName));

    // Declared before the open so that every throw below still closes the handle.
    THandle handle;
    const int opened = freexl_open(QFile::encodeName(FileName).constData(), &handle.Value);
    if (opened != FREEXL_OK)
        throw Exception(OpenErrorText(opened, FileName));

    unsigned int info32 = 0;
    if (freexl_get_info(handle.Value, FREEXL_BIFF_PASSWORD, &info32) == FREEXL_OK && info32 == FREEXL_BIFF_OBFUSCATED)
        throw Exception(QStringLiteral("Excel文件“%1”设置了密码保护，无法读取。").arg(info.fileName()));
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.Value, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        throw Exception(OpenErrorText(FREEXL_BIFF_WORKBOOK_NOT_FOUND, FileName));

    QList<TXlsSheet> sheets;
    for (unsigned int index = 0; index < sheetCount; ++index) {
        TXlsSheet sheet;
        unsigned int rows = 0;
        unsigned short columns = 0;
        const char *name = nullptr;
        // The sheet must be selected first, because dimensions and cell reads apply to the active
        // worksheet.
        if (freexl_select_active_worksheet(handle.Value, static_cast<unsigned short>(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle.Value, &rows, &columns) != FREEXL_OK)
            throw Exception(OpenErrorText(FREEXL_BIFF_ILLEGAL_SHEET_INDEX, FileName));
        if (freexl_get_worksheet_name(handle.Value, static_cast<unsigned short>(index), &name) == FREEXL_OK && name)
            sheet.Name = QString::fromUtf8(name);
        sheet.FColumns = columns;
        // The grid holds rows × columns entries however few cells have values: 1000 rows of 20
        // columns take 20000 strings and 20000 flags.
        sheet.FTexts.resize(qsizetype(rows) * columns);
        sheet.FExists.resize(qsizetype(rows) * columns);
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short col = 0; col < columns; ++col) {
                FreeXL_CellValue cell;
                const int read = freexl_get_cell_value(handle.Value, row, col, &cell);
                if (read != FREEXL_OK)
                    throw Exception(OpenErrorText(read, FileName));
                // Null cells are not set, so they do not exist and do not widen the used range.
                if (cell.type != FREEXL_CELL_NULL)
                    sheet.SetCell(int(row), col, CellText(cell, DecimalSeparator));
            }
        }
        sheets << sheet;
    }
    FSheets = sheets;
}
