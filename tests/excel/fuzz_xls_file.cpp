// Fuzz target for the part of the .xls reader program that parses a file's bytes: the compound document and
// the workbook's records, with FreeXL as a second reader of the same workbook.
//
// Built always as a plain program that replays the files (or every file of the folders) named on its
// command line through the same entry, as the tests do with the seeds; with -DVANTREL_FUZZ=ON and clang it
// is a libFuzzer target instead. Run that as
//   write_fuzz_seeds.py SEEDS &&
//   ASAN_OPTIONS=detect_leaks=0 fuzz_xls_file -max_total_time=1800 -detect_leaks=0 CORPUS_DIR SEEDS
// (FreeXL leaks on some damaged files; the leak check at exit would report them as a crash).
//
// Whatever the bytes, the reader's answer must hold together. And where FreeXL reads an Excel 97-2003
// workbook whole, each number and text it reads must be the reader's at the same place: where the two
// disagree, one of them reads a value that is not in the file. FreeXL is given only workbooks it reads as
// they are (FreeXlCopy.h); it reads no formula results, dates on a calendar of its own and booleans and
// errors as numbers, so those are left out, and so are Excel 5.0/95 workbooks, whose number formats and
// code pages it reads otherwise.

#include "FreeXlCopy.h"

#include "platform/xls/reader/CompoundFile.h"
#include "platform/xls/reader/FileBytes.h"
#include "platform/xls/reader/XlsFile.h"

#include <freexl.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using CellPlace = std::pair<std::uint32_t, std::uint16_t>;

// Keeps the first disagreement of one input in first.
void finding(std::string &first, const char *what, const std::string &sheet, CellPlace place)
{
    if (!first.empty())
        return;
    char line[300];
    std::snprintf(line, sizeof line, "reader and FreeXL disagree: %s at sheet \"%s\" row %u col %u\n", what,
                  sheet.c_str(), place.first, unsigned(place.second));
    first = line;
}

// What FreeXL reads otherwise than the file says: the values of formulas, booleans and errors (their places,
// in any sheet of the stream), and number formats with a NUL in them, which it cuts there as C strings.
struct ReadOtherwise {
    std::set<CellPlace> places;
    bool formatWithNul = false;
};

ReadOtherwise readOtherwise(const std::vector<std::uint8_t> &stream)
{
    ReadOtherwise otherwise;
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        const std::uint8_t *body = stream.data() + pos + 4;
        const std::uint16_t type = XlsBytes::u16(body - 4);
        const std::size_t length = std::min<std::size_t>(XlsBytes::u16(body - 2), stream.size() - pos - 4);
        if ((type == 0x0006 || type == 0x0205) && length >= 4)
            otherwise.places.insert({XlsBytes::u16(body), XlsBytes::u16(body + 2)});
        std::vector<std::uint16_t> units;
        if (type == 0x041E && length >= 5)
            XlsBytes::takeChars(body + 5, length - 5, body[4] & 1, XlsBytes::u16(body + 2), units);
        if (std::find(units.begin(), units.end(), 0) != units.end())
            otherwise.formatWithNul = true;
        pos += 4 + length;
    }
    return otherwise;
}

// A cell as FreeXL reads it against the reader's cell at the same place, if any.
void compareCell(const std::map<CellPlace, BiffCell> &cells, const ReadOtherwise &otherwise, const std::string &sheet,
                 CellPlace place, const FreeXL_CellValue &cell, std::string &first)
{
    if (otherwise.places.count(place))
        return;
    const auto found = cells.find(place);
    const BiffCell *ours = found == cells.end() ? nullptr : &found->second;
    switch (cell.type) {
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE: {
        const double number = cell.type == FREEXL_CELL_INT ? cell.value.int_value : cell.value.double_value;
        if (!ours)
            finding(first, "a number the reader leaves out", sheet, place);
        else if (ours->isNumber ? !(ours->number == number) : !otherwise.formatWithNul)
            finding(first, "a number", sheet, place);
        break;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const std::string text = cell.value.text_value ? cell.value.text_value : "";
        if (!ours) {
            finding(first, "a text the reader leaves out", sheet, place);
            break;
        }
        // FreeXL gives C strings, cut at the first NUL; a lone surrogate each mends its own way.
        const std::string expected(ours->text.substr(0, ours->text.find('\0')));
        if (ours->isNumber || (expected != text && expected.find("\xEF\xBF\xBD") == std::string::npos))
            finding(first, "a text", sheet, place);
        break;
    }
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        if (!ours)
            finding(first, "a date the reader leaves out", sheet, place);
        break;
    default: break; // no cell, or a formula, whose value FreeXL does not read
    }
}

// The reader's sheet of the name, when exactly one has it.
const BiffSheet *sheetNamed(const BiffWorkbook &book, const std::string &name)
{
    const BiffSheet *named = nullptr;
    for (const BiffSheet &sheet : book.sheets) {
        if (sheet.name != name)
            continue;
        if (named)
            return nullptr;
        named = &sheet;
    }
    return named;
}

// Reads the workbook with FreeXL and compares its numbers and texts with the reader's.
void compareWithLibrary(const std::uint8_t *data, std::size_t size, const BiffWorkbook &book)
{
    std::vector<std::uint8_t> stream;
    std::string reason;
    if (readCompoundWorkbook(data, size, stream, reason) != CompoundResult::Ok)
        stream.assign(data, data + size); // a bare workbook stream
    const bool biff8 = stream.size() >= 6 && XlsBytes::u16(stream.data() + 4) == 0x0600;
    if (!biff8 || !fitForLibrary(stream))
        return;
    const ReadOtherwise otherwise = readOtherwise(stream);
    const int copy = memoryFile(canonicalCompound(stream));
    if (copy < 0)
        return;
    const std::string copyName = "/proc/self/fd/" + std::to_string(copy);
    const void *handle = nullptr;
    // The first disagreement counts only when FreeXL reads the whole workbook.
    std::string firstFinding;
    bool whole = false;
    if (freexl_open(copyName.c_str(), &handle) == FREEXL_OK && handle) {
        unsigned int sheetCount = 0;
        whole = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) == FREEXL_OK;
        for (unsigned int index = 0; whole && index < sheetCount; ++index) {
            const char *name = nullptr;
            unsigned int rows = 0;
            unsigned short columns = 0;
            if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(index), &name) != FREEXL_OK ||
                freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
                freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
                whole = false;
                break;
            }
            // Charts and macro sheets are among FreeXL's sheets; the reader's are found by their names.
            const BiffSheet *sheet = sheetNamed(book, name ? name : "");
            if (!sheet)
                continue;
            std::map<CellPlace, BiffCell> cells; // the last cell of a place counts, as in the program
            book.cells(*sheet).forEach([&cells](const BiffCell &cell) { cells[{cell.row, cell.col}] = cell; });
            // Every place of a small sheet; of a large one (slow to walk thousands of times) the reader's cells.
            std::vector<CellPlace> places;
            if (std::uint64_t(rows) * columns <= (1u << 16)) {
                for (unsigned int row = 0; row < rows; ++row)
                    for (unsigned short col = 0; col < columns; ++col)
                        places.push_back({row, col});
            } else {
                for (const auto &[place, cell] : cells)
                    places.push_back(place);
            }
            for (const CellPlace &place : places) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, place.first, place.second, &cell) != FREEXL_OK) {
                    whole = false;
                    break;
                }
                compareCell(cells, otherwise, sheet->name, place, cell, firstFinding);
            }
        }
        freexl_close(handle);
    }
    close(copy);
    if (whole && !firstFinding.empty()) {
        std::fputs(firstFinding.c_str(), stderr);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const XlsFileReading reading = readXlsFile(data, size);
    const BiffWorkbook &book = reading.workbook;
    // What the program is later given must hold together, whatever the bytes were.
    if ((book.verdict != BiffVerdict::Readable || reading.refusal != 0) && !book.sheets.empty())
        std::abort();
    for (const BiffSheet &sheet : book.sheets) {
        if (sheet.substream >= int(book.substreamCells.size()))
            std::abort();
        book.cells(sheet).forEach([](const BiffCell &cell) {
            if (cell.col > 255 || cell.row > 65535 || (cell.isNumber && !(cell.number - cell.number == 0)))
                std::abort();
        });
    }
    if (book.verdict == BiffVerdict::Readable && reading.refusal == 0)
        compareWithLibrary(data, size, book);
    return 0;
}

#ifndef VANTREL_LIBFUZZER
// The files named, and every file of the folders named, in order; false when one cannot be read.
int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            std::vector<std::filesystem::path> inFolder;
            for (const auto &entry : std::filesystem::directory_iterator(argv[i], error))
                if (entry.is_regular_file())
                    inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    for (const std::filesystem::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        // Named first, so the file that aborts is the last one named.
        std::printf("%s\n", file.c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu files\n", files.size());
    return 0;
}
#endif
