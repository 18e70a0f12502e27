#pragma once

#include "platform/base/Outcome.h"
#include "platform/xls/XlsSheet.h"

#include <QChar>
#include <QList>
#include <QString>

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

// A workbook read from fileName by read(). A workbook that cannot be read is an expected failure: read()
// returns the default error with a text the dealer can act on (a missing file, a file that is not an .xls
// workbook or is damaged, a protected workbook).
class XlsSheetReader
{
  public:
    QString fileName;
    QChar decimalSeparator = QLatin1Char('.');
    // The reader program (empty: VantrelXlsReader in the folder of the running executable) and how long
    // it may take before it is stopped and the file counts as unreadable.
    QString readerProgram;
    int timeLimitMs = 30000;

    // Reads the workbook named by fileName, replacing what an earlier read held; none is held after a failure.
    Outcome read();

    int sheetCount() const { return int(m_sheets.size()); }
    // The sheet at index, held by the reader; the default error when there is none.
    Result<const XlsSheet *> sheet(int index) const;

  private:
    QList<XlsSheet> m_sheets;
};

// A number as the reader shows it: integral values without a fraction, others in their shortest form.
QString xlsNumberText(double value, QChar decimalSeparator = QLatin1Char('.'));
