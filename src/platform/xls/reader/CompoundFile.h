#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The compound document that holds an Excel 97-2003 workbook: a small file system of sectors, chained by
// an allocation table, with a directory of named streams. Only the workbook stream is taken out. Every
// sector number, chain and length comes from the file, so each is checked before it is followed: a
// chain is never longer than the table, a sector never lies past the end of the file.

enum class CompoundResult {
    NotCompound, // the file does not start with the compound document signature
    Broken,      // it does, but its structure is damaged or contradicts itself
    NoWorkbook,  // sound, but without a "Workbook" or "Book" stream in its root storage
    Ok
};

// Copies the workbook stream of the compound document in data into stream; reason says what is broken.
CompoundResult readCompoundWorkbook(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &stream,
                                    std::string &reason);
