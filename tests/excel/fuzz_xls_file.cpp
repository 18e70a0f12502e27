// libFuzzer target for the part of the .xls reader program that parses a file's bytes: the compound
// document, the workbook's records and the library's reading of the copy it is given. Built with
// -DVANTREL_FUZZ=ON and clang; run it as
//   write_fuzz_seeds.py SEEDS && fuzz_xls_file -max_total_time=900 -detect_leaks=0 CORPUS_DIR SEEDS
// (the library leaks on some damaged files, which the short-lived reader program does not mind).
//
// For the same bytes, the plain cells (numbers, texts, shared strings) are read twice: from the records of
// the approved stream here, and by the library from its copy. Where the two disagree, the library reads
// something the walk did not check, and the program would show the dealer a value that is not in the file.
// Formula results, booleans and errors are the walk's alone, and are left out.

#include "platform/xls/reader/FileBytes.h"
#include "platform/xls/reader/WorkbookCopy.h"

#include <freexl.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace
{

using XlsBytes::RkNumber;
using XlsBytes::U16;
using XlsBytes::U32;

using CellPlace = std::pair<std::uint32_t, std::uint16_t>;
using CellValue = std::variant<double, std::u16string>;

struct PlainSheet {
    std::uint32_t Offset = 0;
    // Charts, macro sheets and modules keep their place in the library's list of sheets, but hold no cells the
    // program reads.
    bool Worksheet = true;
    std::map<CellPlace, CellValue> Cells;
    std::map<CellPlace, bool> Others; // places of cells that are not plain
};

// UTF-8 as the library gives it to UTF-16; false for bytes that are not UTF-8.
bool Utf16(const char *text, std::u16string &out)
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
std::optional<std::u16string> Comparable(std::u16string units)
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
        for (std::size_t next = at + length; next + 4 <= stream.size() && U16(stream.data() + next) == 0x003C &&
                                             next + 4 + U16(stream.data() + next + 2) <= stream.size();
             next += 4 + U16(stream.data() + next + 2))
            m_parts.push_back({stream.data() + next + 4, U16(stream.data() + next + 2)});
    }

    std::vector<std::optional<std::u16string>> Read()
    {
        std::vector<std::optional<std::u16string>> strings;
        if (!Skip(4))
            return strings;
        std::uint32_t unique = 0;
        if (!Number(unique, 4))
            return strings;
        for (std::uint32_t i = 0; i < unique; ++i) {
            std::uint32_t count = 0, flags = 0, runs = 0, extra = 0;
            if (!Number(count, 2) || !Number(flags, 1) || ((flags & 8) && !Number(runs, 2)) ||
                ((flags & 4) && !Number(extra, 4)))
                break;
            std::u16string units;
            bool wide = flags & 1;
            while (units.size() < count) {
                if (m_at == m_parts[m_part].Size) {
                    if (++m_part == m_parts.size())
                        return strings;
                    m_at = 0;
                    std::uint32_t flag = 0;
                    if (!Number(flag, 1))
                        return strings;
                    wide = flag & 1;
                    continue;
                }
                if (wide && m_parts[m_part].Size - m_at < 2)
                    return strings;
                units.push_back(wide ? U16(m_parts[m_part].Data + m_at) : m_parts[m_part].Data[m_at]);
                m_at += wide ? 2 : 1;
            }
            strings.push_back(Comparable(units));
            if (!Skip(4 * std::size_t(runs) + extra))
                break;
        }
        return strings;
    }

  private:
    struct StreamPart {
        const std::uint8_t *Data;
        std::size_t Size;
    };
    bool Skip(std::size_t count)
    {
        while (count > 0) {
            if (m_at == m_parts[m_part].Size) {
                if (++m_part == m_parts.size())
                    return false;
                m_at = 0;
            }
            const std::size_t step = std::min(count, m_parts[m_part].Size - m_at);
            m_at += step;
            count -= step;
        }
        return true;
    }
    bool Number(std::uint32_t &value, int bytes)
    {
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            if (m_at == m_parts[m_part].Size) {
                if (++m_part == m_parts.size())
                    return false;
                m_at = 0;
            }
            value |= std::uint32_t(m_parts[m_part].Data[m_at++]) << (8 * i);
        }
        return true;
    }
    std::vector<StreamPart> m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};

// The plain cells of each worksheet named in the globals, read from the records; cells whose text cannot
// be compared (a lone surrogate) count as not plain.
std::vector<PlainSheet> PlainCells(const std::vector<std::uint8_t> &stream, bool biff8)
{
    std::vector<PlainSheet> sheets;
    std::vector<std::optional<std::u16string>> shared;
    std::map<std::size_t, std::size_t> sheetAt; // BOF offset -> index
    PlainSheet *sheet = nullptr;
    int depth = 0;
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        const std::uint16_t type = U16(stream.data() + pos);
        const std::size_t length = U16(stream.data() + pos + 2);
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
            sheetAt[U32(body)] = sheets.size();
            sheets.push_back({U32(body), body[5] == 0, {}, {}});
        } else if (type == 0x00FC && biff8) {
            shared = SharedStrings(stream, pos + 4, length).Read();
        } else if (sheet && length >= 4) {
            const CellPlace place{U16(body), U16(body + 2)};
            switch (type) {
            case 0x0203:
                if (length >= 14) {
                    double value;
                    std::memcpy(&value, body + 6, sizeof value);
                    sheet->Cells[place] = value;
                }
                break;
            case 0x027E:
                if (length >= 10)
                    sheet->Cells[place] = RkNumber(U32(body + 6));
                break;
            case 0x00BD:
                for (std::size_t at = 4; at + 6 + 2 <= length; at += 6)
                    sheet->Cells[{place.first, std::uint16_t(place.second + (at - 4) / 6)}] =
                        RkNumber(U32(body + at + 2));
                break;
            case 0x00FD:
                if (length >= 10 && U32(body + 6) < shared.size() && shared[U32(body + 6)])
                    sheet->Cells[place] = *shared[U32(body + 6)];
                else
                    sheet->Others[place] = true;
                break;
            case 0x0204:
                if (biff8 && length >= 9) {
                    std::u16string units;
                    const bool wide = body[8] & 1;
                    for (std::size_t i = 0; i < U16(body + 6) && 9 + (i + 1) * (wide ? 2 : 1) <= length; ++i)
                        units.push_back(wide ? U16(body + 9 + 2 * i) : body[9 + i]);
                    if (const std::optional<std::u16string> text = Comparable(units))
                        sheet->Cells[place] = *text;
                    else
                        sheet->Others[place] = true;
                } else {
                    sheet->Others[place] = true; // a text in the workbook's code page
                }
                break;
            case 0x0006:
            case 0x0201:
            case 0x0205:
            case 0x00D6:
                sheet->Cells.erase(place);
                sheet->Others[place] = true;
                break;
            default: break;
            }
        }
        pos += 4 + length;
    }
    return sheets;
}

// The first disagreement of one input. It counts only when the library reads the whole workbook: where it
// fails on any sheet, the reader program refuses the file and the dealer sees no cell of it.
std::string FirstFinding;

void Finding(const char *what, unsigned sheet, CellPlace place)
{
    if (!FirstFinding.empty())
        return;
    char line[200];
    std::snprintf(line, sizeof line, "walk and library disagree: %s at sheet %u row %u col %u\n", what, sheet,
                  place.first, unsigned(place.second));
    FirstFinding = line;
}

void CompareCell(const PlainSheet &sheet, unsigned index, CellPlace place, const FreeXL_CellValue &cell)
{
    if (sheet.Others.count(place))
        return;
    const auto found = sheet.Cells.find(place);
    switch (cell.type) {
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE: {
        const double number = cell.type == FREEXL_CELL_INT ? cell.value.int_value : cell.value.double_value;
        if (found == sheet.Cells.end() || !std::holds_alternative<double>(found->second) ||
            !(std::get<double>(found->second) == number))
            Finding("a number", index, place);
        break;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        std::u16string text;
        if (!Utf16(cell.value.text_value ? cell.value.text_value : "", text) || found == sheet.Cells.end() ||
            !std::holds_alternative<std::u16string>(found->second) || std::get<std::u16string>(found->second) != text)
            Finding("a text", index, place);
        break;
    }
    case FREEXL_CELL_NULL:
        if (found != sheet.Cells.end())
            Finding("a cell the library leaves out", index, place);
        break;
    default: break; // dates and times: a number shown as the library formats it
    }
}

// Whether the reader program sends the library's sheet at index: where the walk counts the same sheets, only
// those it read as sheets of cells.
bool ReaderSendsSheet(const BiffWorkbook &walked, unsigned index, unsigned sheetCount)
{
    if (walked.ListedSheets != sheetCount)
        return true;
    for (const BiffSheet &sheet : walked.Sheets)
        if (sheet.Place == index)
            return true;
    return false;
}

// Reads the copy with the library as the reader program does and compares its plain cells with the walk's.
void CompareWithLibrary(ApprovedWorkbook &approved)
{
    if (!FitForLibrary(approved.Stream))
        return;
    const bool biff8 = approved.Stream.size() >= 6 && U16(approved.Stream.data() + 4) == 0x0600;
    const std::vector<PlainSheet> walked = PlainCells(approved.Stream, biff8);
    const int copy = MemoryFile(CanonicalCompound(approved.Stream));
    if (copy < 0)
        return;
    const std::string copyName = "/proc/self/fd/" + std::to_string(copy);
    const void *handle = nullptr;
    FirstFinding.clear();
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
            if (!sheet.Worksheet || !ReaderSendsSheet(approved.Walked, index, sheetCount))
                continue;
            for (const auto &[place, value] : sheet.Cells)
                if (place.first >= rows || place.second >= columns)
                    Finding("a cell outside the library's sheet", index, place);
            // Every place of a small sheet; of a large one (slow to walk thousands of times) the cells read here.
            std::vector<CellPlace> places;
            if (std::uint64_t(rows) * columns <= (1u << 20)) {
                for (unsigned int row = 0; row < rows; ++row)
                    for (unsigned short col = 0; col < columns; ++col)
                        places.push_back({row, col});
            } else {
                for (const auto &[place, value] : sheet.Cells)
                    places.push_back(place);
            }
            for (const CellPlace &place : places) {
                FreeXL_CellValue cell;
                // The reader program refuses the file then, as the dealer is told.
                if (freexl_get_cell_value(handle, place.first, place.second, &cell) != FREEXL_OK) {
                    refused = true;
                    break;
                }
                CompareCell(sheet, index, place, cell);
            }
            if (refused)
                break;
        }
        freexl_close(handle);
    }
    close(copy);
    if (!refused && !FirstFinding.empty()) {
        std::fputs(FirstFinding.c_str(), stderr);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ApprovedWorkbook approved = ApproveXlsFile(data, size);
    const BiffWorkbook &book = approved.Walked;
    // What the program is later given must hold together, whatever the bytes were.
    if (book.Verdict != BiffVerdict::Readable && !book.Sheets.empty())
        std::abort();
    for (const BiffSheet &sheet : book.Sheets)
        for (const BiffCell &cell : sheet.Cells)
            if (cell.Col > 255 || cell.Row > 65535)
                std::abort();
    if (book.Verdict == BiffVerdict::Readable && approved.Refusal == 0)
        CompareWithLibrary(approved);
    return 0;
}
