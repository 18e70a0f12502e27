#pragma once

// The answer of the reader program (VantrelXlsReader) on its standard output, read by XlsSheetReader. Numbers
// are in the machine's byte order (both ends run on the same machine); texts are UTF-8 with their length
// in front:
//   'S' u32 length, name          a sheet begins; the cells after it are on it
//   'N' u32 row, u16 col, f64     a number cell
//   'T' u32 row, u16 col, u32 length, text   a text cell (also dates, booleans and errors, as text)
//   'F' i32 code                  the workbook cannot be read: one of the codes below
//   'P'                           the workbook is protected by a password
//   'Z'                           the end: the workbook was read whole
// Each cell comes once, the sheets in the order of the workbook's tabs. An answer that does not end with
// 'Z', 'F' or 'P', or a reader that crashes or overruns its limits, means the file cannot be read.

namespace XlsAnswer
{
constexpr char Sheet = 'S';
constexpr char Number = 'N';
constexpr char Text = 'T';
constexpr char Failed = 'F';
constexpr char Protected = 'P';
constexpr char End = 'Z';

// Why a workbook cannot be read. The dealer sees the code in the message, so a code keeps its number.
constexpr int FileNotFound = -1;       // there is no such file
constexpr int OutOfMemory = -4;        // the reader's memory ran out
constexpr int NotAFile = -7;           // the name is a folder or a device
constexpr int FileCutShort = -8;       // shorter than a compound document's header, and no workbook stream
constexpr int NoSignature = -10;       // neither a compound document nor a workbook stream
constexpr int NoWorkbookStart = -14;   // the workbook stream starts with the record of no Excel 5.0 to 2003
constexpr int NoWorkbook = -17;        // a compound document without a workbook stream, or a stream without the
                                       // workbook globals
constexpr int BrokenFile = -1000;      // the records contradict themselves or the sheet size
constexpr int UnreadableFile = -1001;  // the file cannot be opened or read
constexpr int TooOldFile = -1002;      // a workbook of Excel 4.0 or older
constexpr int UnknownCodePage = -1003; // an Excel 5.0/95 workbook in a code page the machine cannot convert
} // namespace XlsAnswer
