#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QVector>

// Reading of Excel 97-2003 workbooks (.xls) over FreeXL. The whole workbook is read at once; afterwards
// every cell of every sheet is available as the text a dealer sees in the sheet:
//  - text cells give their text;
//  - numbers their decimal text in the shortest form, with the given decimal separator and without
//    thousands separators: 12 (not 12.0), 12.5, 0.1, -3;
//  - dates, times and date-times "yyyy-MM-dd", "HH:mm:ss" and "yyyy-MM-dd HH:mm:ss";
//  - formula cells are empty: FreeXL does not read the values Excel saved with them.
// Rows and columns count from 0.

// One worksheet's cells. A cell "exists" when it holds a value; formatted but empty cells do not.
class TXlsSheet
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
    friend class TXlsReader;
    void SetCell(int row, int col, const QString &text);

    int FColumns = 0;
    QVector<QString> FTexts; // row-major, FColumns per row
    QVector<bool> FExists;
    int FFirstRow = 0;
    int FLastRow = -1;
    int FFirstCol = 0;
    int FLastCol = -1;
};

// A workbook read from FileName by Read(). Errors come out as Exception (platform/vcl/Abort.h) with a text
// the dealer can act on: a missing file, a file that is not an .xls workbook, a protected workbook.
class TXlsReader
{
  public:
    QString FileName;
    QChar DecimalSeparator = QLatin1Char('.');

    // Reads the workbook named by FileName, replacing what an earlier read held.
    void Read();

    int SheetCount() const { return int(FSheets.size()); }
    // The sheet at index; raises Exception when there is none.
    const TXlsSheet &Sheet(int index) const;

  private:
    QList<TXlsSheet> FSheets;
};

// A number as the reader shows it: integral values without a fraction, others in their shortest form.
QString XlsNumberText(double value, QChar decimalSeparator = QLatin1Char('.'));
