#pragma once

// The answer of the reader program (VantrelXlsReader) on its standard output, read by XlsSheetReader. Numbers
// are in the machine's byte order (both ends run on the same machine); texts are UTF-8 with their length
// in front:
//   'S' u32 length, name          a sheet begins; the cells after it are on it
//   'N' u32 row, u16 col, f64     a number cell
//   'T' u32 row, u16 col, u32 length, text   a text cell (also dates, booleans and errors, as text)
//   'F' i32 code                  the workbook cannot be read: a library error code or one below
//   'P'                           the workbook is protected by a password
//   'Z'                           the end: the workbook was read whole
// An answer that does not end with 'Z', 'F' or 'P', or a reader that crashes or overruns its limits, means
// the file cannot be read.

namespace XlsAnswer
{
constexpr char Sheet = 'S';
constexpr char Number = 'N';
constexpr char Text = 'T';
constexpr char Failed = 'F';
constexpr char Protected = 'P';
constexpr char End = 'Z';

// Failure codes of the reader program itself, beside the library's (which are small negative numbers).
constexpr int BrokenFile = -1000;     // the records contradict themselves or the sheet size
constexpr int UnreadableFile = -1001; // the file cannot be opened or read
constexpr int TooOldFile = -1002;     // a workbook of Excel 4.0 or older
} // namespace XlsAnswer
