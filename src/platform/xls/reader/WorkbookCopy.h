#pragma once

#include "platform/xls/reader/BiffWorkbook.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The spreadsheet library opens a workbook only by its file name and finds the workbook stream by rules
// of its own, so it is never given the dealer's file: it is given a compound document built here from the
// one stream the walk approved, with nothing else in it, in a file that lives in memory. Whatever the
// library reads, the walk has read first.

struct ApprovedWorkbook {
    int refusal = 0;                  // a library error code when the file holds no workbook to read, else 0
    BiffWorkbook walked;              // the walk's verdict and cells
    std::vector<std::uint8_t> stream; // the approved workbook stream (BIFF5/7 or BIFF8)
};

// Takes the workbook stream out of a whole .xls file (a compound document, or a bare workbook stream as
// some programs save it) and walks it.
ApprovedWorkbook approveXlsFile(const std::uint8_t *data, std::size_t size);

// Makes an approved stream fit for the library. Sets the size record of every sheet to the cells the
// sheet really holds: the library allocates a cell for every place of the size its record claims. Cuts
// off what follows the last substream, which the walk takes for padding and does not read. False
// when the library would read the stream otherwise than the walk: a cell record outside what a sheet can
// hold or too short to say where it lies, a packed number that is none, a record of Excel 4.0 or older, a
// number format whose text is cut short.
bool fitForLibrary(std::vector<std::uint8_t> &stream);

// A compound document that holds the stream and nothing else, named as Excel names it.
std::vector<std::uint8_t> canonicalCompound(const std::vector<std::uint8_t> &stream);

// A sealed file in memory holding the bytes, opened read-only by "/proc/self/fd/N"; -1 when it fails.
int memoryFile(const std::vector<std::uint8_t> &bytes);
