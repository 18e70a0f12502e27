// Fuzz target for the part of the .xls reader program that parses a file's bytes: the compound
// document, the workbook's records and the library's reading of the copy it is given.
//
// Built always as a plain program that replays the files (or every file of the folders) named on its
// command line through the same entry, as the tests do with the seeds; with -DVANTREL_FUZZ=ON and clang it
// is a libFuzzer target instead. Run that as
//   write_fuzz_seeds.py SEEDS &&
//   ASAN_OPTIONS=detect_leaks=0 fuzz_xls_file -max_total_time=900 -detect_leaks=0 CORPUS_DIR SEEDS
// (the library leaks on some damaged files, which the short-lived reader program does not mind; the leak
// check at exit would report them as a crash).
//
// For the same bytes, the plain cells (numbers, texts, shared strings) are read twice: from the records of
// the approved stream here, and by the library from its copy. Where the two disagree, the library reads
// something the walk did not check, and the program would show the dealer a value that is not in the file.
// Formula results, booleans and errors are the walk's alone, and are left out.

#include "platform/xls/reader/FileBytes.h"
#include "platform/xls/reader/WorkbookCopy.h"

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
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace
{

using XlsBytes::rkNumber;
using XlsBytes::u16;
using XlsBytes::u32;

using CellPlace = std::pair<std::uint32_t, std::uint16_t>;
using CellValue = std::variant<double, std::u16string>;

struct PlainSheet {
    std::uint32_t offset = 0;
    // Charts, macro sheets and modules keep their place in the library's list of sheets, but hold no cells the
    // program reads.
    bool worksheet = true;
    std::map<CellPlace, CellValue> cells;
    std::map<CellPlace, bool> others; // places of cells that are not plain
};

// UTF-8 as the library gives it to UTF-16; false for bytes that are not UTF-8.
bool utf16(const char *text, std::u16string &out)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p;) {
        std::uint32_t code;
        int more;
        if (*p < 0x80) {
            code = *p;
            more = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            more = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07;
            more = 3;
        } else {
            return false;
        }
        ++p;
        for (; more > 0; --more, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = code << 6 | (*p & 0x3F);
        }
        if (code >= 0x10000) {
            out += char16_t(0xD800 + ((code - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return true;
}

// The text as the library can give it, or none for a lone surrogate, which the two readers may each mend
// their own way. The library gives texts as C strings, so a text ends at its first NUL there.
std::optional<std::u16string> comparable(std::u16string units)
{
    units = units.substr(0, units.find(u'\0'));
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            ++i;
        else if (units[i] >= 0xD800 && units[i] < 0xE000)
            return std::nullopt;
    }
    return units;
}

// The shared strings of a BIFF8 stream, as records after records: a string going on in a CONTINUE record
// takes a fresh width flag there. Stops (leaving fewer strings) where the bytes end.
class SharedStrings
{
  public:
    SharedStrings(const std::vector<std::uint8_t> &stream, std::size_t at, std::size_t length)
    {
        m_parts.push_back({stream.data() + at, length});
        for (std::size_t next = at + length; next + 4 <= stream.size() && u16(stream.data() + next) == 0x003C &&
                                             next + 4 + u16(stream.data() + next + 2) <= stream.size();
             next += 4 + u16(stream.data() + next + 2))
            m_parts.push_back({stream.data() + next + 4, u16(stream.data() + next + 2)});
    }

    std::vector<std::optional<std::u16string>> read()
    {
        std::vector<std::optional<std::u16string>> strings;
        if (!skip(4))
            return strings;
        std::uint32_t unique = 0;
        if (!number(unique, 4))
            return strings;
        for (std::uint32_t i = 0; i < unique; ++i) {
            std::uint32_t count = 0, flags = 0, runs = 0, extra = 0;
            if (!number(count, 2) || !number(flags, 1) || ((flags & 8) && !number(runs, 2)) ||
                ((flags & 4) && !number(extra, 4)))
                break;
            std::u16string units;
            bool wide = flags & 1;
            while (units.size() < count) {
                if (m_at == m_parts[m_part].size) {
                    if (++m_part == m_parts.size())
                        return strings;
                    m_at = 0;
                    std::uint32_t flag = 0;
                    if (!number(flag, 1))
                        return strings;
                    wide = flag & 1;
                    continue;
                }
                if (wide && m_parts[m_part].size - m_at < 2)
                    return strings;
                units.push_back(wide ? u16(m_parts[m_part].data + m_at) : m_parts[m_part].data[m_at]);
                m_at += wide ? 2 : 1;
            }
            strings.push_back(comparable(units));
            if (!skip(4 * std::size_t(runs) + extra))
                break;
        }
        return strings;
    }

  private:
    struct StreamPart {
        const std::uint8_t *data;
        std::size_t size;
    };
    bool skip(std::size_t count)
    {
        while (count > 0) {
            if (m_at == m_parts[m_part].size) {
                if (++m_part == m_parts.size())
                    return false;
                m_at = 0;
            }
            const std::size_t step = std::min(count, m_parts[m_part].size - m_at);
            m_at += step;
            count -= step;
        }
        return true;
    }
    bool number(std::uint32_t &value, int bytes)
    {
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            if (m_at == m_parts[m_part].size) {
                if (++m_part == m_parts.size())
                    return false;
                m_at = 0;
            }
            value |= std::uint32_t(m_parts[m_part].data[m_at++]) << (8 * i);
        }
        return true;
    }
    std::vector<StreamPart> m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};

// The plain cells of each worksheet named in the globals, read from the records; cells whose text cannot
// be compared (a lone surrogate) count as not plain.
std::vector<PlainSheet> plainCells(const std::vector<std::uint8_t> &stream, bool biff8)
{
    std::vector<PlainSheet> sheets;
    std::vector<std::optional<std::u16string>> shared;
    std::map<std::size_t, std::size_t> sheetAt; // BOF offset -> index
    PlainSheet *sheet = nullptr;
    int depth = 0;
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        const std::uint16_t type = u16(stream.data() + pos);
        const std::size_t length = u16(stream.data() + pos + 2);
        const std::uint8_t *body = stream.data() + pos + 4;
        if (pos + 4 + length > stream.size())
            break;
        if (type == 0x0809) {
            if (depth++ == 0) {
                const auto found = sheetAt.find(pos);
                sheet = found == sheetAt.end() ? nullptr : &sheets[found->second];
            }
        } else if (type == 0x000A) {
            if (--depth == 0)
                sheet = nullptr;
        } else if (depth == 0) {
            break;
        } else if (type == 0x0085 && length >= 6) {
            sheetAt[u32(body)] = sheets.size();
            sheets.push_back({u32(body), body[5] == 0, {}, {}});
        } else if (type == 0x00FC && biff8) {
            shared = SharedStrings(stream, pos + 4, length).read();
        } else if (sheet && length >= 4) {
            const CellPlace place{u16(body), u16(body + 2)};
            switch (type) {
            case 0x0203:
                if (length >= 14) {
                    double value;
                    std::memcpy(&value, body + 6, sizeof value);
                    sheet->cells[place] = value;
                }
                break;
            case 0x027E:
                if (length >= 10)
                    sheet->cells[place] = rkNumber(u32(body + 6));
                break;
            case 0x00BD:
                for (std::size_t at = 4; at + 6 + 2 <= length; at += 6)
                    sheet->cells[{place.first, std::uint16_t(place.second + (at - 4) / 6)}] =
                        rkNumber(u32(body + at + 2));
                break;
            case 0x00FD:
                if (length >= 10 && u32(body + 6) < shared.size() && shared[u32(body + 6)])
                    sheet->cells[place] = *shared[u32(body + 6)];
                else
                    sheet->others[place] = true;
                break;
            case 0x0204:
                if (biff8 && length >= 9) {
                    std::u16string units;
                    const bool wide = body[8] & 1;
                    for (std::size_t i = 0; i < u16(body + 6) && 9 + (i + 1) * (wide ? 2 : 1) <= length; ++i)
                        units.push_back(wide ? u16(body + 9 + 2 * i) : body[9 + i]);
                    if (const std::optional<std::u16string> text = comparable(units))
                        sheet->cells[place] = *text;
                    else
                        sheet->others[place] = true;
                } else {
                    sheet->others[place] = true; // a text in the workbook's code page
                }
                break;
            case 0x0006:
            case 0x0201:
            case 0x0205:
            case 0x00D6:
                sheet->cells.erase(place);
                sheet->others[place] = true;
                break;
            default: break;
            }
        }
        pos += 4 + length;
    }
    return sheets;
}

// Keeps the first disagreement of one input in first.
void finding(std::string &first, const char *what, unsigned sheet, CellPlace place)
{
    if (!first.empty())
        return;
    char line[200];
    std::snprintf(line, sizeof line, "walk and library disagree: %s at sheet %u row %u col %u\n", what, sheet,
                  place.first, unsigned(place.second));
    first = line;
}

void compareCell(const PlainSheet &sheet, unsigned index, CellPlace place, const FreeXL_CellValue &cell,
                 std::string &first)
{
    if (sheet.others.count(place))
        return;
    const auto found = sheet.cells.find(place);
    switch (cell.type) {
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE: {
        const double number = cell.type == FREEXL_CELL_INT ? cell.value.int_value : cell.value.double_value;
        if (found == sheet.cells.end() || !std::holds_alternative<double>(found->second) ||
            !(std::get<double>(found->second) == number))
            finding(first, "a number", index, place);
        break;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        std::u16string text;
        if (!utf16(cell.value.text_value ? cell.value.text_value : "", text) || found == sheet.cells.end() ||
            !std::holds_alternative<std::u16string>(found->second) || std::get<std::u16string>(found->second) != text)
            finding(first, "a text", index, place);
        break;
    }
    case FREEXL_CELL_NULL:
        if (found != sheet.cells.end())
            finding(first, "a cell the library leaves out", index, place);
        break;
    default: break; // dates and times: a number shown as the library formats it
    }
}

// Whether the reader program sends the library's sheet at index: where the walk counts the same sheets, only
// those it read as sheets of cells.
bool readerSendsSheet(const BiffWorkbook &walked, unsigned index, unsigned sheetCount)
{
    if (walked.listedSheets != sheetCount)
        return true;
    for (const BiffSheet &sheet : walked.sheets)
        if (sheet.place == index)
            return true;
    return false;
}

// Reads the copy with the library as the reader program does and compares its plain cells with the walk's.
void compareWithLibrary(ApprovedWorkbook &approved)
{
    if (!fitForLibrary(approved.stream))
        return;
    const bool biff8 = approved.stream.size() >= 6 && u16(approved.stream.data() + 4) == 0x0600;
    const std::vector<PlainSheet> walked = plainCells(approved.stream, biff8);
    const int copy = memoryFile(canonicalCompound(approved.stream));
    if (copy < 0)
        return;
    const std::string copyName = "/proc/self/fd/" + std::to_string(copy);
    const void *handle = nullptr;
    // The first disagreement counts only when the library reads the whole workbook: where it fails on any
    // sheet, the reader program refuses the file and the dealer sees no cell of it.
    std::string firstFinding;
    bool refused = false;
    if (freexl_open(copyName.c_str(), &handle) == FREEXL_OK) {
        unsigned int sheetCount = 0;
        freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
        for (unsigned int index = 0; index < sheetCount && index < walked.size(); ++index) {
            unsigned int rows = 0;
            unsigned short columns = 0;
            if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
                freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
                refused = true;
                break;
            }
            const PlainSheet &sheet = walked[index];
            if (!sheet.worksheet || !readerSendsSheet(approved.walked, index, sheetCount))
                continue;
            for (const auto &[place, value] : sheet.cells)
                if (place.first >= rows || place.second >= columns)
                    finding(firstFinding, "a cell outside the library's sheet", index, place);
            // Every place of a small sheet; of a large one (slow to walk thousands of times) the cells read here.
            std::vector<CellPlace> places;
            if (std::uint64_t(rows) * columns <= (1u << 20)) {
                for (unsigned int row = 0; row < rows; ++row)
                    for (unsigned short col = 0; col < columns; ++col)
                        places.push_back({row, col});
            } else {
                for (const auto &[place, value] : sheet.cells)
                    places.push_back(place);
            }
            for (const CellPlace &place : places) {
                FreeXL_CellValue cell;
                // The reader program refuses the file then, as the dealer is told.
                if (freexl_get_cell_value(handle, place.first, place.second, &cell) != FREEXL_OK) {
                    refused = true;
                    break;
                }
                compareCell(sheet, index, place, cell, firstFinding);
            }
            if (refused)
                break;
        }
        freexl_close(handle);
    }
    close(copy);
    if (!refused && !firstFinding.empty()) {
        std::fputs(firstFinding.c_str(), stderr);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ApprovedWorkbook approved = approveXlsFile(data, size);
    const BiffWorkbook &book = approved.walked;
    // What the program is later given must hold together, whatever the bytes were.
    if (book.verdict != BiffVerdict::Readable && !book.sheets.empty())
        std::abort();
    for (const BiffSheet &sheet : book.sheets)
        for (const BiffCell &cell : sheet.cells)
            if (cell.col > 255 || cell.row > 65535)
                std::abort();
    if (book.verdict == BiffVerdict::Readable && approved.refusal == 0)
        compareWithLibrary(approved);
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
