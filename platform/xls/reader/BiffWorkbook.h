#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The records of an .xls workbook, walked before the spreadsheet library sees the file, for two reasons:
//  - the library trusts what the file says; a record cut short, a sheet size beyond what Excel can hold
//    or a second size record makes it read past its buffers or allocate gigabytes, so such a file is
//    refused here first;
//  - the library leaves out the values Excel saved with formula cells (and reads booleans as 0/1); they
//    are collected here: a number as a number, a text from the STRING record after the formula, a boolean
//    as "TRUE"/"FALSE", an error as the empty text.

struct TBiffCell {
    std::uint32_t Row = 0;
    std::uint16_t Col = 0;
    bool IsNumber = false;
    double Number = 0;
    std::string Text; // UTF-8
};

struct TBiffSheet {
    std::string Name; // UTF-8
    std::vector<TBiffCell> Cells;
};

enum class TBiffVerdict {
    Readable,  // nothing found that stops the library from reading the file
    Broken,    // damaged or contradicting itself: not to be handed on
    Protected, // encrypted with a password
};

struct TBiffWorkbook {
    TBiffVerdict Verdict = TBiffVerdict::Readable;
    std::string Reason;
    // The worksheets of an Excel 97-2003 workbook, in the workbook's order, with the cells above.
    std::vector<TBiffSheet> Sheets;
};

// Walks a workbook stream.
TBiffWorkbook ReadBiffWorkbook(const std::uint8_t *data, std::size_t size);
