#pragma once

#include "platform/xls/reader/XlsAnswer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The records of an Excel 5.0 to 2003 workbook stream (BIFF5, BIFF7 and BIFF8), walked once: every cell of
// every worksheet is read, each record checked against what it claims before anything of it is used. A
// record longer than a record may be or than the stream, a sheet size beyond 65536 rows of 256 columns, a
// cell outside it, substreams nested deeper than a chart in a sheet, a text or a list of strings cut short
// make the workbook Broken; a password makes it Protected; Excel 4.0 and older are TooOld.
//
// What a cell gives: a text its text, a number its number, a number in a date or time format its date text
// (xlsDateText), a formula the value Excel saved with it (a number as above, a text from the STRING record
// after it, a boolean "TRUE"/"FALSE", an error its text "#DIV/0!"), a boolean or error cell the same.

struct BiffCell {
    std::uint32_t row = 0;
    std::uint16_t col = 0;
    bool isNumber = false;
    double number = 0;
    std::string_view text; // UTF-8
};

// The cells of one sheet in the order of its records, packed one after the other as the reader program's
// answer carries them (XlsAnswer.h): a sheet of a hundred thousand cells is a few megabytes, not a hundred
// thousand allocations.
class BiffCells
{
  public:
    void number(std::uint32_t row, std::uint16_t col, double value);
    void text(std::uint32_t row, std::uint16_t col, std::string_view text);

    const std::string &packed() const { return m_packed; }
    // Calls visit(const BiffCell &) for each cell, in order.
    template <typename Visit> void forEach(Visit visit) const;

  private:
    void place(char kind, std::uint32_t row, std::uint16_t col);
    std::string m_packed;
};

struct BiffSheet {
    std::string name; // UTF-8
    // The substream that holds the sheet's cells, an index into BiffWorkbook::substreamCells; -1 when the
    // workbook has none for it (it then reads as an empty sheet).
    int substream = -1;
};

enum class BiffVerdict {
    Readable,
    Broken,          // damaged or contradicting itself
    Protected,       // encrypted with a password
    TooOld,          // Excel 4.0 or older
    UnknownCodePage, // an Excel 5.0/95 workbook in a code page this machine has no converter for
    NoWorkbook,      // the stream does not start with the workbook's globals
};

struct BiffWorkbook {
    BiffVerdict verdict = BiffVerdict::Readable;
    std::string reason;
    // The worksheets in the order of the workbook's tabs, hidden ones too. Charts, macro sheets and
    // modules are not among them.
    std::vector<BiffSheet> sheets;
    // The cells of each substream after the globals, in the order of the stream.
    std::vector<BiffCells> substreamCells;

    const BiffCells &cells(const BiffSheet &sheet) const;
};

template <typename Visit> void BiffCells::forEach(Visit visit) const
{
    for (std::size_t at = 0; at < m_packed.size();) {
        BiffCell cell;
        const char kind = m_packed[at];
        std::memcpy(&cell.row, m_packed.data() + at + 1, sizeof cell.row);
        std::memcpy(&cell.col, m_packed.data() + at + 5, sizeof cell.col);
        at += 7;
        if (kind == XlsAnswer::Number) {
            cell.isNumber = true;
            std::memcpy(&cell.number, m_packed.data() + at, sizeof cell.number);
            at += sizeof cell.number;
        } else {
            std::uint32_t length;
            std::memcpy(&length, m_packed.data() + at, sizeof length);
            cell.text = std::string_view(m_packed).substr(at + sizeof length, length);
            at += sizeof length + length;
        }
        visit(cell);
    }
}

// Walks a workbook stream.
BiffWorkbook readBiffWorkbook(const std::uint8_t *data, std::size_t size);

// How a number formatted with a number format is shown: a format that names the month together with the
// day or the year is a date, one that names the minutes together with the hours or the seconds is a time,
// one that does both a date and time (letters in any case, wherever they stand in the format).
enum class XlsDateKind { None, Date, DateTime, Time };
XlsDateKind xlsFormatDateKind(std::string_view format);
// The kind of the formats Excel knows without a FORMAT record.
XlsDateKind xlsBuiltInDateKind(std::uint16_t formatIndex);
// A number of days as a date cell reads: "yyyy-mm-dd", "hh:mm:ss" or both, on Excel's calendar: counted
// from 1900-01-01 as day 1, with Excel's 29 February 1900 as day 60, or in a 1904-based workbook from
// 1904-01-01 as day 0. Empty for a value no date of that kind shows (xlsDateShown).
std::string xlsDateText(double days, XlsDateKind kind, bool from1904);
// Whether Excel shows the value as a date or time of the kind rather than as "#####": no negative value,
// and no day past 9999-12-31; a time alone shows any value from 0 up.
bool xlsDateShown(double days, XlsDateKind kind, bool from1904);

// The text of an Excel error code ("#DIV/0!"); empty for a code Excel does not have.
std::string_view xlsErrorText(std::uint8_t code);
