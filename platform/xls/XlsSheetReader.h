#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <vector>

// Reading of Excel 97-2003 workbooks (.xls). The whole workbook is read at once, by the reader program
// VantrelXlsReader in a process of its own (see platform/xls/reader/XlsReaderMain.cpp): a file that makes
// it crash, or overrun its memory or its time, is a file that cannot be read. Afterwards every cell of
// every sheet is available as the text a dealer sees in the sheet:
//  - text cells give their text;
//  - numbers their decimal text in the shortest form, with the given decimal separator and without
//    thousands separators: 12 (not 12.0), 12.5, 0.1, -3;
//  - dates, times and date-times "yyyy-MM-dd", "HH:mm:ss" and "yyyy-MM-dd HH:mm:ss";
//  - formula cells the value Excel saved with them, as above (a date a formula gives reads as a date cell
//    of its format); a boolean (formula or not) reads "TRUE" or "FALSE", an error its text ("#DIV/0!",
//    "#N/A", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!").
// Only worksheets count: charts, macro sheets and modules are not among the sheets.
// Rows and columns count from 0.

// One worksheet's cells. A cell "exists" when it holds a value; formatted but empty cells do not.
class XlsSheet
{
  public:
    QString Name;

    // The used range: the smallest rectangle holding every existing cell. An empty sheet has no used
    // range: LastRow() < FirstRow() and LastCol() < FirstCol().
    int FirstRow() const { return FFirstRow; }
    int LastRow() const { return FLastRow; }
    int FirstCol() const { return FFirstCol; }
    int LastCol() const { return FLastCol; }
    bool IsEmpty() const { return FLastRow < FFirstRow; }

    bool CellExists(int row, int col) const;
    // The cell's text; empty for a missing cell or one outside the sheet.
    QString AsString(int row, int col) const;

  private:
    friend class XlsSheetReader;
    void SetCell(int row, int col, const QString &text);
    // Puts the cells in order once all are set; a later cell of the same place replaces an earlier one.
    void Finish();

    struct TCell {
        int Row;
        int Col;
        QString Text;
    };
    const TCell *FindCell(int row, int col) const;

    // Only the cells there are, in the order of their rows and columns: a sheet's size says nothing about
    // how many cells it holds. A cell is found by halving, first among the rows, then in its row: far
    // cheaper than hashing every cell of a large sheet.
    std::vector<TCell> FCells;
    struct TRowStart {
        int Row;
        qsizetype First; // the row's first cell in FCells
    };
    std::vector<TRowStart> FRowStarts;
    int FFirstRow = 0;
    int FLastRow = -1;
    int FFirstCol = 0;
    int FLastCol = -1;
};

// A workbook read from FileName by Read(). Errors come out as Exception (platform/vcl/Abort.h) with a text
// the dealer can act on: a missing file, a file that is not an .xls workbook or is damaged, a protected
// workbook.
class XlsSheetReader
{
  public:
    QString FileName;
    QChar DecimalSeparator = QLatin1Char('.');
    // The reader program (empty: VantrelXlsReader in the folder of the running executable) and how long
    // it may take before it is stopped and the file counts as unreadable.
    QString ReaderProgram;
    int TimeLimitMs = 30000;

    // Reads the workbook named by FileName, replacing what an earlier read held.
    void Read();

    int SheetCount() const { return int(FSheets.size()); }
    // The sheet at index; raises Exception when there is none.
    const XlsSheet &Sheet(int index) const;

  private:
    QList<XlsSheet> FSheets;
};

// A number as the reader shows it: integral values without a fraction, others in their shortest form.
QString XlsNumberText(double value, QChar decimalSeparator = QLatin1Char('.'));
