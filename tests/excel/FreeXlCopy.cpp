#include "FreeXlCopy.h"

#include "platform/xls/reader/FileBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{

using XlsBytes::rkNumber;
using XlsBytes::u16;
using XlsBytes::u32;

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t ListSector = 0xFFFFFFFC;
constexpr std::uint32_t NoEntry = 0xFFFFFFFF;
constexpr std::size_t SectorSize = 512;
constexpr std::size_t PerSector = SectorSize / 4;
constexpr std::size_t HeaderFatEntries = 109;
// Streams below this size belong in the small-stream container; the copy pads the workbook to it instead,
// so that the copy needs no container.
constexpr std::size_t MiniCutoff = 4096;
constexpr std::uint32_t MaxColumns = 256;

// The stream's first record says which version wrote it: Excel 97 to 2003 (BIFF8) or Excel 5.0/95.
bool isBiff8(const std::vector<std::uint8_t> &stream)
{
    return stream.size() >= 6 && u16(stream.data() + 4) == 0x0600;
}

// A number format record holds its text whole: a count of characters (two bytes and a width flag from
// Excel 97 on, one byte before) and that many characters after the format's number.
bool formatWhole(const std::uint8_t *body, std::size_t length, bool biff8)
{
    if (!biff8)
        return length >= 3 && length >= 3 + std::size_t(body[2]);
    return length >= 5 && length >= 5 + std::size_t(u16(body + 2)) * (body[4] & 1 ? 2 : 1);
}

// A cell record holds what the library reads of it: its place, its text whole, a number that is one (a
// number that is none reaches the dealer as an empty cell), and a row of cells as many as its columns say.
bool cellWhole(std::uint16_t type, const std::uint8_t *body, std::size_t length, bool biff8)
{
    if (length < 4)
        return false;
    switch (type) {
    case 0x0203: {
        if (length < 14)
            return false;
        double value;
        std::memcpy(&value, body + 6, sizeof value);
        return std::isfinite(value);
    }
    case 0x027E: return length >= 10 && std::isfinite(rkNumber(u32(body + 6)));
    case 0x0204:
    case 0x00D6:
        if (biff8)
            return length >= 9 && length >= 9 + std::size_t(u16(body + 6)) * (body[8] & 1 ? 2 : 1);
        return length >= 8 && length >= 8 + std::size_t(u16(body + 6));
    case 0x00BD:
    case 0x00BE: {
        const std::size_t width = type == 0x00BD ? 6 : 2;
        if (length < 6 || (length - 6) % width != 0 || u16(body + length - 2) < u16(body + 2) ||
            u16(body + length - 2) - u16(body + 2) + 1u != (length - 6) / width)
            return false;
        for (std::size_t at = 4; type == 0x00BD && at + 6 <= length - 2; at += 6)
            if (!std::isfinite(rkNumber(u32(body + at + 2))))
                return false;
        return true;
    }
    default: return true;
    }
}

// The rows and columns the cells of one sheet take, and where its size records are: its own and those of
// the charts embedded in it, each of which the library may allocate for.
struct SheetExtent {
    std::uint32_t firstRow = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t endRow = 0; // one past the last row
    std::uint32_t firstColumn = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t endCol = 0;
    std::vector<std::uint8_t *> sizes; // the bodies of the size records

    void take(std::uint32_t row, std::uint32_t firstCol, std::uint32_t lastCol)
    {
        firstRow = std::min(firstRow, row);
        endRow = std::max(endRow, row + 1);
        firstColumn = std::min(firstColumn, firstCol);
        endCol = std::max(endCol, lastCol + 1);
    }

    void write(bool biff8) const
    {
        for (std::uint8_t *size : sizes)
            write(size, biff8);
    }

    // Rows take four bytes each in Excel 97 and later, two before; columns two.
    void write(std::uint8_t *size, bool biff8) const
    {
        const bool empty = endRow == 0;
        const std::uint32_t fields[4] = {empty ? 0 : firstRow, endRow, empty ? 0 : firstColumn, endCol};
        std::uint8_t *at = size;
        for (int i = 0; i < 4; ++i)
            for (int byte = 0; byte < (biff8 && i < 2 ? 4 : 2); ++byte)
                *at++ = std::uint8_t(fields[i] >> (8 * byte));
    }
};

void putU32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = std::uint8_t(value >> (8 * i));
}

void putU16(std::vector<std::uint8_t> &out, std::size_t at, std::uint16_t value)
{
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

void putEntry(std::vector<std::uint8_t> &out, std::size_t at, const char *name, std::uint8_t type, std::uint32_t child,
              std::uint32_t start, std::uint32_t size)
{
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < length; ++i)
        putU16(out, at + 2 * i, std::uint8_t(name[i]));
    putU16(out, at + 0x40, std::uint16_t(2 * (length + 1)));
    out[at + 0x42] = type;
    out[at + 0x43] = 1; // black: a tree of one node
    putU32(out, at + 0x44, NoEntry);
    putU32(out, at + 0x48, NoEntry);
    putU32(out, at + 0x4C, child);
    putU32(out, at + 0x74, start);
    putU32(out, at + 0x78, size);
}

} // namespace

bool fitForLibrary(std::vector<std::uint8_t> &stream)
{
    const bool biff8 = isBiff8(stream);
    SheetExtent sheet;
    int depth = 0;
    std::size_t pos = 0;
    while (pos + 4 <= stream.size()) {
        const std::uint16_t type = u16(stream.data() + pos);
        const std::size_t length = u16(stream.data() + pos + 2);
        std::uint8_t *body = stream.data() + pos + 4;
        if (pos + 4 + length > stream.size() ||
            (depth == 0 && type != 0x0809 && type != 0x0009 && type != 0x0209 && type != 0x0409))
            break; // padding after the last substream, as the walk takes it
        pos += 4 + length;
        switch (type) {
        case 0x0809:
            if (depth++ == 0)
                sheet = SheetExtent();
            break;
        case 0x000A:
            if (--depth == 0)
                sheet.write(biff8);
            break;
        case 0x0200:
            if (length < (biff8 ? 12u : 8u))
                return false;
            sheet.sizes.push_back(body);
            break;
        case 0x041E: // a number format, which the library reads to tell dates: its text must be there whole
            if (!formatWhole(body, length, biff8))
                return false;
            break;
        // The size and cell records of Excel 2.1 to 4.0 and their start records: no workbook of a later
        // version has them, the walk does not read them, and the library would take them as a size (and
        // allocate anew) or as cells of its own.
        case 0x0000: // size
        case 0x0001: // blank
        case 0x0002: // integer
        case 0x0003: // number
        case 0x0004: // text
        case 0x0005: // boolean or error
        case 0x0206: // formula
        case 0x0406: // formula
        case 0x0009: // start
        case 0x0209: // start
        case 0x0409: // start
            return false;
        // Cells of every kind a sheet of Excel 5.0 or later holds. The library reads them in nested
        // substreams too, which the walk passes over, so each one is checked here wherever it stands; the
        // sheet's own cells give its size.
        case 0x0006: // formula
        case 0x00D6: // rich text
        case 0x00FD: // shared string
        case 0x0201: // blank
        case 0x0203: // number
        case 0x0204: // text
        case 0x0205: // boolean or error
        case 0x027E: // packed number
        case 0x00BD: // a row of packed numbers
        case 0x00BE: // a row of blanks
            if (!cellWhole(type, body, length, biff8))
                return false;
            if (depth == 1) {
                const bool row = type == 0x00BD || type == 0x00BE;
                const std::uint16_t lastCol = u16(body + (row ? length - 2 : 2));
                if (lastCol >= MaxColumns)
                    return false;
                sheet.take(u16(body), u16(body + 2), lastCol);
            }
            break;
        default: break;
        }
    }
    if (depth > 0)
        sheet.write(biff8);
    // What follows the last substream was never walked; the library would read on into it.
    stream.resize(pos);
    return true;
}

std::vector<std::uint8_t> canonicalCompound(const std::vector<std::uint8_t> &stream)
{
    // Sectors in order: the stream, the directory, the allocation table, its list beyond the header's 109.
    const std::size_t streamSize = std::max(stream.size(), MiniCutoff);
    const std::size_t streamSectors = (streamSize + SectorSize - 1) / SectorSize;
    std::size_t fatSectors = 1;
    std::size_t listSectors = 0;
    for (;;) {
        const std::size_t total = streamSectors + 1 + fatSectors + listSectors;
        const std::size_t neededFat = (total + PerSector - 1) / PerSector;
        const std::size_t neededList =
            neededFat > HeaderFatEntries ? (neededFat - HeaderFatEntries + PerSector - 2) / (PerSector - 1) : 0;
        if (neededFat <= fatSectors && neededList <= listSectors)
            break;
        fatSectors = std::max(fatSectors, neededFat);
        listSectors = std::max(listSectors, neededList);
    }
    const std::size_t dirSector = streamSectors;
    const std::size_t firstFat = dirSector + 1;
    const std::size_t firstList = firstFat + fatSectors;
    const std::size_t total = firstList + listSectors;

    std::vector<std::uint8_t> out(SectorSize * (1 + total), 0);
    static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), signature, sizeof signature);
    putU16(out, 0x18, 0x3E);   // minor version
    putU16(out, 0x1A, 3);      // major version: 512-byte sectors
    putU16(out, 0x1C, 0xFFFE); // byte order
    putU16(out, 0x1E, 9);      // sector size 2^9
    putU16(out, 0x20, 6);      // small sector size 2^6
    putU32(out, 0x2C, std::uint32_t(fatSectors));
    putU32(out, 0x30, std::uint32_t(dirSector));
    putU32(out, 0x38, MiniCutoff);
    putU32(out, 0x3C, EndOfChain); // no small-stream table
    putU32(out, 0x44, listSectors ? std::uint32_t(firstList) : EndOfChain);
    putU32(out, 0x48, std::uint32_t(listSectors));
    for (std::size_t i = 0; i < HeaderFatEntries; ++i)
        putU32(out, 0x4C + 4 * i, i < fatSectors ? std::uint32_t(firstFat + i) : FreeSector);

    std::memcpy(out.data() + SectorSize, stream.data(), stream.size());

    const std::size_t dir = SectorSize * (1 + dirSector);
    putEntry(out, dir, "Root Entry", 5, 1, EndOfChain, 0);
    putEntry(out, dir + 128, isBiff8(stream) ? "Workbook" : "Book", 2, NoEntry, 0, std::uint32_t(streamSize));
    for (std::size_t at = dir + 256; at < dir + SectorSize; at += 128) {
        putU32(out, at + 0x44, NoEntry); // unused entries
        putU32(out, at + 0x48, NoEntry);
        putU32(out, at + 0x4C, NoEntry);
    }

    const auto fatEntry = [&out, firstFat](std::size_t sector, std::uint32_t value) {
        putU32(out, SectorSize * (1 + firstFat) + 4 * sector, value);
    };
    for (std::size_t sector = 0; sector < fatSectors * PerSector; ++sector) {
        std::uint32_t value = FreeSector;
        if (sector < streamSectors)
            value = sector + 1 < streamSectors ? std::uint32_t(sector + 1) : EndOfChain;
        else if (sector == dirSector)
            value = EndOfChain;
        else if (sector >= firstFat && sector < firstList)
            value = FatSector;
        else if (sector >= firstList && sector < total)
            value = ListSector;
        fatEntry(sector, value);
    }
    // The list sectors name the allocation table's sectors after the first 109, and end with the next one.
    for (std::size_t i = 0; i < listSectors; ++i) {
        const std::size_t at = SectorSize * (1 + firstList + i);
        for (std::size_t j = 0; j < PerSector - 1; ++j) {
            const std::size_t fat = HeaderFatEntries + i * (PerSector - 1) + j;
            putU32(out, at + 4 * j, fat < fatSectors ? std::uint32_t(firstFat + fat) : FreeSector);
        }
        putU32(out, at + 4 * (PerSector - 1), i + 1 < listSectors ? std::uint32_t(firstList + i + 1) : EndOfChain);
    }
    return out;
}

int memoryFile(const std::vector<std::uint8_t> &bytes)
{
    const int fd = memfd_create("workbook", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            close(fd);
            return -1;
        }
        done += std::size_t(written);
    }
    // Sealed, so that nothing can change what the walk approved once the library reads it.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
