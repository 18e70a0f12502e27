#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// FreeXL as a second reader of a workbook stream, for the fuzz target's comparison. FreeXL opens a workbook
// only by its file name, finds the workbook stream by rules of its own, and trusts what the records claim:
// it allocates a cell for every place of a sheet's size record and reads past records cut short. So it is
// given only streams it reads as they are, in a compound document that holds nothing else.

// Makes a stream of Excel 5.0 to 2003 (one the reader read) fit for FreeXL: sets the size record of every sheet to the
// cells the sheet really holds, and cuts off what follows the last substream. False when FreeXL would read the stream
// otherwise than the file says: a cell record outside what a sheet can hold or too short to say where it lies, a packed
// number that is none, a record of Excel 4.0 or older, a number format whose text is cut short.
bool fitForLibrary(std::vector<std::uint8_t> &stream);

// A compound document that holds the stream and nothing else, named as Excel names it.
std::vector<std::uint8_t> canonicalCompound(const std::vector<std::uint8_t> &stream);

// A sealed file in memory holding the bytes, opened read-only by "/proc/self/fd/N"; -1 when it fails.
int memoryFile(const std::vector<std::uint8_t> &bytes);
