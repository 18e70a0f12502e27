#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The records of an .xls workbook, walked before the spreadsheet library sees the file, for two reasons:
//  - the library trusts what the file says; a record cut short, a sheet size beyond what Excel can hold
//    or a second size record makes it read past its buffers or allocate gigabytes, so such a file is
//    refused here first;
//  - the library leaves out the values Excel saved with formula cells, reads booleans and errors as 0/1,
//    skips the rich texts of Excel 5.0/95 and, in a code page whose converter holds back a character
//    (Vietnamese), moves the last character of each text to the next one. These cells are collected here:
//    a formula's number as a number (or as the date text a plain cell of its format gets), a text from the
//    STRING record after the formula, a boolean as "TRUE"/"FALSE", an error as its text ("#DIV/0!"), and
//    in an Excel 5.0/95 workbook every text cell, each text decoded whole, and every number cell, whose
//    number format the library misreads there.

struct BiffCell {
    std::uint32_t row = 0;
    std::uint16_t col = 0;
    bool isNumber = false;
    double number = 0;
    std::string text; // UTF-8
};

struct BiffSheet {
    std::string name; // UTF-8
    std::vector<BiffCell> cells;
    // The sheet's place among every sheet the workbook lists, charts and macro sheets included.
    unsigned place = 0;
};

enum class BiffVerdict {
    Readable,  // nothing found that stops the library from reading the file
    Broken,    // damaged or contradicting itself: not to be handed on
    Protected, // encrypted with a password
    TooOld,    // Excel 4.0 or older: its records are not checked, so it is not handed on
};

struct BiffWorkbook {
    BiffVerdict verdict = BiffVerdict::Readable;
    std::string reason;
    // The worksheets of an Excel 5.0 to 2003 workbook, in the workbook's order, with the cells above.
    // Charts, macro sheets and modules are not among them.
    std::vector<BiffSheet> sheets;
    // How many sheets the workbook lists, of every kind.
    unsigned listedSheets = 0;
};

// Walks a workbook stream.
BiffWorkbook readBiffWorkbook(const std::uint8_t *data, std::size_t size);

// How a number formatted with a number format is shown, as the spreadsheet library tells it: a format
// that names the month together with the day or the year is a date, one that names the minutes together
// with the hours or the seconds is a time, one that does both a date and time (letters in any case,
// wherever they stand in the format).
enum class XlsDateKind { None, Date, DateTime, Time };
XlsDateKind xlsFormatDateKind(std::string_view format);
// The kind of the formats Excel knows without a FORMAT record.
XlsDateKind xlsBuiltInDateKind(std::uint16_t formatIndex);
// A number of days as the library writes a date cell: "yyyy-mm-dd", "hh:mm:ss" or both, counted from
// 1900-01-01 (day 1, with a 29 February 1900 as Excel has it) or, in a 1904-based workbook, from
// 1904-01-02; days before the first read as the first day, and every fourth year is a leap year.
std::string xlsDateText(double days, XlsDateKind kind, bool from1904);

// The text of an Excel error code ("#DIV/0!"); empty for a code Excel does not have.
std::string_view xlsErrorText(std::uint8_t code);
