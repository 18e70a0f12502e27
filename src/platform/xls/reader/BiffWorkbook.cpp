#include "platform/xls/reader/BiffWorkbook.h"

#include "platform/xls/reader/BiffCodePage.h"
#include "platform/xls/reader/BiffSharedStrings.h"
#include "platform/xls/reader/FileBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>

namespace
{

enum : std::uint16_t {
    RecFormula = 0x0006,
    RecDateMode = 0x0022,
    RecCodePage = 0x0042,
    RecXf = 0x00E0,
    RecFormat = 0x041E,
    RecRString = 0x00D6,
    RecEof = 0x000A,
    RecFilePass = 0x002F,
    RecContinue = 0x003C,
    RecBoundSheet = 0x0085,
    RecDimension2 = 0x0000,
    RecDimension = 0x0200,
    RecBoolErr = 0x0205,
    RecString = 0x0207,
    RecArray = 0x0221,
    RecTable = 0x0236,
    RecSharedFormula = 0x04BC,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecMulRk = 0x00BD,
    RecNumber = 0x0203,
    RecLabel = 0x0204,
    RecRk = 0x027E,
    RecBof2 = 0x0009,
    RecBof3 = 0x0209,
    RecBof4 = 0x0409,
    RecBof = 0x0809,
};

constexpr std::size_t MaxRecordLength = 8224;
constexpr std::uint32_t MaxRows = 65536; // the largest sheet an .xls can hold
constexpr std::uint32_t MaxColumns = 256;
constexpr int MaxDepth = 4; // a worksheet with an embedded chart nests one level; more is damage
constexpr std::uint16_t ChartType = 0x0020;
constexpr std::uint16_t MacroSheetType = 0x0040;
constexpr std::uint16_t ModuleType = 0x0006;
constexpr std::uint16_t GlobalsType = 0x0005;
constexpr std::uint16_t Biff8Version = 0x0600;
constexpr std::uint8_t ListedWorksheet = 0x00; // the kind of sheet a BOUNDSHEET record lists

// Thrown where a text must be converted from a code page the machine has no converter for.
struct UnknownCodePage {
};

// Thrown where a stream does not start with a workbook's globals.
struct NoGlobals {
};

using XlsBytes::BrokenInput;
using XlsBytes::rkNumber;
using XlsBytes::takeChars;
using XlsBytes::u16;
using XlsBytes::u32;
using XlsBytes::utf8;

class BiffWalk
{
  public:
    BiffWalk(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    BiffWorkbook run()
    {
        BiffWorkbook book;
        std::size_t pos = 0;
        int depth = 0;
        bool first = true;
        while (pos + 4 <= m_size) {
            const std::uint16_t type = u16(m_data + pos);
            const std::size_t length = u16(m_data + pos + 2);
            const std::uint8_t *body = m_data + pos + 4;
            if (depth == 0 && !isBof(type)) {
                if (first)
                    throw BrokenInput{"no BOF record at the start"};
                break; // what follows the last substream is padding
            }
            if (first && type != RecBof) { // BIFF2 to BIFF4, with their BOF of 4 or 6 bytes
                if (length < 4 || length > 8)
                    throw BrokenInput{"no BOF record at the start"};
                return BiffWorkbook{BiffVerdict::TooOld, "Excel 4.0 or older", {}, {}};
            }
            if (length > MaxRecordLength || pos + 4 + length > m_size)
                throw BrokenInput{"record cut short"};
            const std::size_t next = pos + 4 + length;
            if (isBof(type)) {
                if (length < 4)
                    throw BrokenInput{"BOF record cut short"};
                if (++depth > MaxDepth)
                    throw BrokenInput{"substreams nested too deep"};
                if (depth == 1)
                    beginSubstream(book, first, type, body, pos);
                first = false;
            } else if (type == RecEof) {
                if (depth == 1 && m_cells)
                    endPending();
                if (--depth == 0)
                    m_cells = nullptr;
            } else if (type == RecFilePass && depth == 1) {
                return BiffWorkbook{BiffVerdict::Protected, {}, {}, {}}; // what follows is encrypted
            } else if (depth == 1) {
                pos = record(type, body, length, next);
                continue;
            }
            pos = next;
        }
        // A stream that ends inside a substream is cut short; a chart embedded in a sheet that never ends
        // would have taken the rest of its sheet with it.
        if (depth > 0)
            throw BrokenInput{"a substream without its end"};
        if (m_noGlobals) // an undamaged stream, but no workbook
            throw NoGlobals{};
        assignSheets(book);
        return book;
    }

  private:
    struct ListedSheet {
        std::size_t at; // where its substream starts, as the list says
        bool worksheet;
        std::string name;
    };

    static bool isBof(std::uint16_t type)
    {
        return type == RecBof || type == RecBof2 || type == RecBof3 || type == RecBof4;
    }

    void beginSubstream(BiffWorkbook &book, bool first, std::uint16_t type, const std::uint8_t *body, std::size_t pos)
    {
        m_dimensions = 0;
        m_pending = false;
        m_cells = nullptr;
        m_inGlobals = false;
        if (first) {
            // Excel 5.0 and 95 (BIFF5 and BIFF7) write 0x0500, Excel 97 to 2003 0x0600.
            m_biff8 = type == RecBof && u16(body) == Biff8Version;
            m_inGlobals = u16(body + 2) == GlobalsType;
            // The workbook's globals come first; they list the sheets and hold what their cells refer to.
            m_noGlobals = !m_inGlobals;
            return;
        }
        // The list says which sheets are worksheets; a substream that says it is a chart, a macro sheet or a
        // module holds no cells of one, whatever the list says.
        const std::uint16_t kind = u16(body + 2);
        const bool cells = kind != ChartType && kind != MacroSheetType && kind != ModuleType;
        m_substreamsAt.push_back(pos);
        m_substreamHoldsCells.push_back(cells);
        book.substreamCells.emplace_back();
        if (cells)
            m_cells = &book.substreamCells.back();
    }

    // The listed worksheets in the list's order, each with the substream that starts where the list says,
    // or else the one whose place among the substreams is the sheet's place in the list: writers that
    // leave the places unset or wrong still write the sheets in the order of their list.
    void assignSheets(BiffWorkbook &book) const
    {
        std::set<std::size_t> named;
        for (const ListedSheet &listed : m_listed)
            named.insert(listed.at);
        for (std::size_t place = 0; place < m_listed.size(); ++place) {
            const ListedSheet &listed = m_listed[place];
            if (!listed.worksheet)
                continue;
            int substream = -1;
            const auto at = std::find(m_substreamsAt.begin(), m_substreamsAt.end(), listed.at);
            if (at != m_substreamsAt.end())
                substream = int(at - m_substreamsAt.begin());
            else if (place < m_substreamsAt.size() && !named.count(m_substreamsAt[place]))
                substream = int(place);
            if (substream >= 0 && !m_substreamHoldsCells[std::size_t(substream)])
                substream = -1;
            book.sheets.push_back(BiffSheet{listed.name, substream});
        }
    }

    // One record of a top-level substream; returns where the next record starts.
    std::size_t record(std::uint16_t type, const std::uint8_t *body, std::size_t length, std::size_t next)
    {
        if (type == RecDimension || (type == RecDimension2 && !m_biff8 && length >= 8))
            dimension(body, length);
        else if (type == RecBoundSheet && m_inGlobals)
            boundSheet(body, length);
        else if (type == RecSst && m_biff8)
            m_sharedStrings = BiffSharedStrings(m_data, m_size, std::size_t(body - m_data), length);
        else if (type == RecCodePage && length >= 2 && m_inGlobals)
            m_codePage.declare(u16(body));
        else if (type == RecDateMode && length >= 2 && m_inGlobals)
            m_f1904 = u16(body) != 0;
        else if (type == RecXf && m_inGlobals)
            m_xfFormats.push_back(length >= 4 ? u16(body + 2) : 0);
        else if (type == RecFormat && m_inGlobals)
            format(body, length);
        checkCellRecord(type, body, length);
        if (!m_cells)
            return next;
        BiffCells &cells = *m_cells;
        switch (type) {
        case RecFormula: formula(cells, body, length); break;
        case RecBoolErr: boolErr(cells, body, length); break;
        case RecString:
            if (m_pending)
                return string(cells, body, length, next);
            break;
        case RecLabel:
        case RecRString:
            endPending();
            textCell(cells, body, length);
            break;
        case RecLabelSst:
            endPending();
            cells.text(u16(body), u16(body + 2), m_sharedStrings.text(u32(body + 6)));
            break;
        case RecNumber: {
            endPending();
            double value;
            std::memcpy(&value, body + 6, sizeof value); // IEEE 754, little-endian as the host
            numberCell(cells, u16(body), u16(body + 2), u16(body + 4), value);
            break;
        }
        case RecRk:
            endPending();
            numberCell(cells, u16(body), u16(body + 2), u16(body + 4), rkNumber(u32(body + 6)));
            break;
        case RecMulRk:
            endPending();
            for (std::size_t at = 4, col = u16(body + 2); at + 6 <= length - 2; at += 6, ++col)
                numberCell(cells, u16(body), std::uint16_t(col), u16(body + at), rkNumber(u32(body + at + 2)));
            break;
        case RecArray:
        case RecTable:
        case RecSharedFormula: break; // they may stand between a formula and its text
        default: endPending(); break;
        }
        return next;
    }

    // A sheet's size: a size no .xls can have, or two sizes for one sheet, is damage.
    void dimension(const std::uint8_t *body, std::size_t length)
    {
        if (++m_dimensions > 1)
            throw BrokenInput{"a second sheet size record"};
        std::uint32_t firstRow, endRow, firstCol, endCol;
        if (m_biff8) {
            if (length < 12)
                throw BrokenInput{"sheet size record cut short"};
            firstRow = u32(body);
            endRow = u32(body + 4);
            firstCol = u16(body + 8);
            endCol = u16(body + 10);
        } else {
            if (length < 8)
                throw BrokenInput{"sheet size record cut short"};
            firstRow = u16(body);
            endRow = u16(body + 2);
            firstCol = u16(body + 4);
            endCol = u16(body + 6);
        }
        if (endRow > MaxRows || endCol > MaxColumns || firstRow > endRow || firstCol > endCol)
            throw BrokenInput{"sheet size beyond what an .xls holds"};
    }

    // A sheet the workbook lists: where its records start, its kind and its name. Only worksheets are
    // read; charts, macro sheets and modules hold nothing for a dealer.
    void boundSheet(const std::uint8_t *body, std::size_t length)
    {
        if (length < (m_biff8 ? 8u : 7u))
            throw BrokenInput{"sheet record cut short"};
        const std::size_t count = body[6];
        std::string name;
        if (m_biff8) {
            std::vector<std::uint16_t> units;
            if (takeChars(body + 8, length - 8, body[7] & 1, count, units) != count)
                throw BrokenInput{"sheet name cut short"};
            name = utf8(units);
        } else {
            if (7 + count > length)
                throw BrokenInput{"sheet name cut short"};
            decode(body + 7, count, name);
        }
        m_listed.push_back(ListedSheet{u32(body), body[5] == ListedWorksheet, std::move(name)});
    }

    // A number format: whether the numbers it formats are dates or times.
    void format(const std::uint8_t *body, std::size_t length)
    {
        std::string format;
        if (m_biff8) {
            if (length < 5)
                throw BrokenInput{"number format cut short"};
            const std::size_t count = u16(body + 2);
            std::vector<std::uint16_t> units;
            if (takeChars(body + 5, length - 5, body[4] & 1, count, units) != count)
                throw BrokenInput{"number format cut short"};
            format = utf8(units);
        } else {
            if (length < 3 || 3 + std::size_t(body[2]) > length)
                throw BrokenInput{"number format cut short"};
            decode(body + 3, body[2], format);
        }
        m_formats[u16(body)] = xlsFormatDateKind(format);
    }

    // Bytes of the workbook's code page as UTF-8. Texts in a code page the machine cannot convert are
    // not guessed at: such a workbook cannot be read.
    void decode(const std::uint8_t *p, std::size_t size, std::string &out)
    {
        if (!m_codePage.decode(p, size, out))
            throw UnknownCodePage{};
    }

    XlsDateKind dateKind(std::uint16_t xf) const
    {
        if (xf >= m_xfFormats.size())
            return XlsDateKind::None;
        const auto format = m_formats.find(m_xfFormats[xf]);
        return format != m_formats.end() ? format->second : xlsBuiltInDateKind(m_xfFormats[xf]);
    }

    // The text of a LABEL or RSTRING record: two bytes of length, then in Excel 97 a width flag and the
    // characters, in older ones the bytes of the code page.
    void cellText(const std::uint8_t *body, std::size_t length, std::string &text)
    {
        const std::size_t count = u16(body + 6);
        if (m_biff8) {
            std::vector<std::uint16_t> units;
            if (length < 9 || takeChars(body + 9, length - 9, body[8] & 1, count, units) != count)
                throw BrokenInput{"text cut short"};
            text = utf8(units);
            return;
        }
        if (8 + count > length)
            throw BrokenInput{"text cut short"};
        decode(body + 8, count, text);
    }

    // A number, or the date text of a number in a date or time format that Excel shows as one.
    void numberCell(BiffCells &cells, std::uint16_t row, std::uint16_t col, std::uint16_t xf, double value)
    {
        const XlsDateKind kind = dateKind(xf);
        if (kind != XlsDateKind::None && xlsDateShown(value, kind, m_f1904))
            cells.text(row, col, xlsDateText(value, kind, m_f1904));
        else
            cells.number(row, col, value);
    }

    void textCell(BiffCells &cells, const std::uint8_t *body, std::size_t length)
    {
        std::string text;
        cellText(body, length, text);
        cells.text(u16(body), u16(body + 2), text);
    }

    // A formula whose text never came reads empty.
    void endPending()
    {
        if (m_pending)
            m_cells->text(m_pendingRow, m_pendingCol, {});
        m_pending = false;
    }

    // Every cell record of a substream: inside its record, on a sheet, inside the sheet, and pointing at
    // strings and numbers that are there.
    void checkCellRecord(std::uint16_t type, const std::uint8_t *body, std::size_t length) const
    {
        const bool cell = type == RecNumber || type == RecLabelSst || type == RecLabel || type == RecRk ||
                          type == RecMulRk || type == RecBoolErr || type == RecFormula || type == RecRString;
        if (!cell)
            return;
        if (m_inGlobals)
            throw BrokenInput{"cell outside every sheet"};
        switch (type) {
        case RecNumber: {
            checkCell(body, length, 14);
            double value;
            std::memcpy(&value, body + 6, sizeof value);
            checkNumber(value);
            break;
        }
        case RecLabelSst:
            checkCell(body, length, 10);
            if (u32(body + 6) >= m_sharedStrings.size())
                throw BrokenInput{"shared string that is not there"};
            break;
        case RecLabel:
        case RecRString: {
            checkCell(body, length, m_biff8 ? 9 : 8);
            const std::size_t count = u16(body + 6);
            std::vector<std::uint16_t> units;
            if (m_biff8 ? takeChars(body + 9, length - 9, body[8] & 1, count, units) != count : 8 + count > length)
                throw BrokenInput{"text cut short"};
            break;
        }
        case RecBoolErr: checkCell(body, length, 8); break;
        case RecFormula: checkCell(body, length, 20); break;
        case RecRk:
            checkCell(body, length, 10);
            checkNumber(rkNumber(u32(body + 6)));
            break;
        case RecMulRk:
            checkCell(body, length, 6);
            // first column, then 6 bytes per cell, then the last column
            if ((length - 6) % 6 != 0 || u16(body + length - 2) != u16(body + 2) + (length - 6) / 6 - 1 ||
                u16(body + length - 2) >= MaxColumns)
                throw BrokenInput{"row of numbers that does not fit"};
            for (std::size_t at = 4; at + 6 <= length - 2; at += 6)
                checkNumber(rkNumber(u32(body + at + 2)));
            break;
        default: break;
        }
    }

    // A number whose bits make no number (infinite or NaN) is damage; no spreadsheet writes one, not even as
    // the value of a formula (that is an error).
    static void checkNumber(double value)
    {
        if (!std::isfinite(value))
            throw BrokenInput{"a number that is none"};
    }

    static void checkCell(const std::uint8_t *body, std::size_t length, std::size_t needed)
    {
        if (length < needed)
            throw BrokenInput{"cell record cut short"};
        if (u16(body + 2) >= MaxColumns)
            throw BrokenInput{"cell outside the sheet"};
    }

    void formula(BiffCells &cells, const std::uint8_t *body, std::size_t length)
    {
        checkCell(body, length, 20);
        endPending();
        const std::uint16_t row = u16(body);
        const std::uint16_t col = u16(body + 2);
        const std::uint8_t *value = body + 6;
        if (u16(value + 6) != 0xFFFF) {
            double number;
            std::memcpy(&number, value, sizeof number); // IEEE 754, little-endian as the host
            checkNumber(number);
            // A date a formula gives reads as a date cell of the same format does.
            numberCell(cells, row, col, u16(body + 4), number);
        } else if (value[0] == 0) {
            m_pending = true; // the text follows in a STRING record
            m_pendingRow = row;
            m_pendingCol = col;
        } else if (value[0] == 1) {
            cells.text(row, col, value[2] ? "TRUE" : "FALSE");
        } else if (value[0] == 2) {
            cells.text(row, col, errorText(value[2]));
        } else {
            cells.text(row, col, {}); // an empty text reads empty
        }
    }

    static std::string_view errorText(std::uint8_t code)
    {
        const std::string_view text = xlsErrorText(code);
        if (text.empty())
            throw BrokenInput{"an error Excel does not have"};
        return text;
    }

    void boolErr(BiffCells &cells, const std::uint8_t *body, std::size_t length)
    {
        checkCell(body, length, 8);
        endPending();
        if (body[7] == 0)
            cells.text(u16(body), u16(body + 2), body[6] ? "TRUE" : "FALSE");
        else
            cells.text(u16(body), u16(body + 2), errorText(body[6]));
    }

    // The text of the formula before; a long one goes on in CONTINUE records, each with its own width flag.
    std::size_t string(BiffCells &cells, const std::uint8_t *body, std::size_t length, std::size_t next)
    {
        m_pending = false;
        if (!m_biff8) { // the bytes of the code page, in one record
            if (length < 2 || 2 + std::size_t(u16(body)) > length)
                throw BrokenInput{"text record cut short"};
            std::string text;
            decode(body + 2, u16(body), text);
            cells.text(m_pendingRow, m_pendingCol, text);
            return next;
        }
        if (length < 3)
            throw BrokenInput{"text record cut short"};
        const std::size_t count = u16(body);
        std::vector<std::uint16_t> units;
        std::size_t taken = takeChars(body + 3, length - 3, body[2] & 1, count, units);
        while (taken < count) {
            if (next + 5 > m_size || u16(m_data + next) != RecContinue)
                throw BrokenInput{"text cut short"};
            const std::size_t partLength = u16(m_data + next + 2);
            if (partLength < 1 || partLength > MaxRecordLength || next + 4 + partLength > m_size)
                throw BrokenInput{"text continuation cut short"};
            const std::uint8_t *part = m_data + next + 4;
            const std::size_t got = takeChars(part + 1, partLength - 1, part[0] & 1, count - taken, units);
            if (got == 0)
                throw BrokenInput{"empty text continuation"};
            taken += got;
            next += 4 + partLength;
        }
        cells.text(m_pendingRow, m_pendingCol, utf8(units));
        return next;
    }

    const std::uint8_t *m_data;
    std::size_t m_size;
    bool m_biff8 = false;
    bool m_inGlobals = false;
    bool m_noGlobals = false; // the first substream is not the workbook's globals
    BiffSharedStrings m_sharedStrings;
    int m_dimensions = 0;
    BiffCells *m_cells = nullptr; // the cells of the worksheet being walked, or none
    bool m_pending = false;       // a formula of m_cells waits for its text, at:
    std::uint16_t m_pendingRow = 0;
    std::uint16_t m_pendingCol = 0;
    std::vector<ListedSheet> m_listed;       // every sheet the workbook lists, in the list's order
    std::vector<std::size_t> m_substreamsAt; // where each substream after the globals starts
    std::vector<bool> m_substreamHoldsCells;
    BiffCodePage m_codePage;
    bool m_f1904 = false;
    std::vector<std::uint16_t> m_xfFormats;         // the number format of each cell format (XF)
    std::map<std::uint16_t, XlsDateKind> m_formats; // the formats of FORMAT records
};

} // namespace

XlsDateKind xlsFormatDateKind(std::string_view format)
{
    bool year = false, month = false, day = false, hour = false, second = false;
    for (const char c : format) {
        switch (c) {
        case 'y':
        case 'Y': year = true; break;
        case 'm':
        case 'M': month = true; break;
        case 'd':
        case 'D': day = true; break;
        case 'h':
        case 'H': hour = true; break;
        case 's':
        case 'S': second = true; break;
        default: break;
        }
    }
    const bool date = month && (day || year);
    const bool time = month && (hour || second);
    return date && time ? XlsDateKind::DateTime
           : date       ? XlsDateKind::Date
           : time       ? XlsDateKind::Time
                        : XlsDateKind::None;
}

XlsDateKind xlsBuiltInDateKind(std::uint16_t formatIndex)
{
    if (formatIndex >= 14 && formatIndex <= 17)
        return XlsDateKind::Date;
    if ((formatIndex >= 18 && formatIndex <= 21) || (formatIndex >= 45 && formatIndex <= 47))
        return XlsDateKind::Time;
    return formatIndex == 22 ? XlsDateKind::DateTime : XlsDateKind::None;
}

namespace
{

// The last day Excel shows, 9999-12-31, in either count.
constexpr double LastDay1900 = 2958465;
constexpr double LastDay1904 = LastDay1900 - 1462;

// Days from 1970-01-01 to the date, on the Gregorian calendar.
long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + (long long)(dayOfEra)-719468;
}

// The date of a day counted from 1970-01-01, on the Gregorian calendar.
void civilFromDays(long long days, long long &year, unsigned &month, unsigned &day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = (long long)(yearOfEra) + era * 400 + (month <= 2);
}

// The date Excel shows for a whole number of days: in the 1900 count day 1 is 1900-01-01, day 60 the
// 29 February 1900 that Excel has (as Lotus 1-2-3 had it) and day 0 "1900-01-00"; from day 61 on the
// calendar is the real one. In the 1904 count day 0 is 1904-01-01.
std::string dateOf(long long whole, bool from1904)
{
    long long year = 1900;
    unsigned month = 1, day = 0;
    if (from1904)
        civilFromDays(daysFromCivil(1904, 1, 1) + whole, year, month, day);
    else if (whole == 60)
        month = 2, day = 29;
    else if (whole > 0)
        civilFromDays(daysFromCivil(1899, 12, whole < 60 ? 31 : 30) + whole, year, month, day);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04lld-%02u-%02u", year, month, day);
    return std::string(text, std::size_t(length));
}

} // namespace

bool xlsDateShown(double days, XlsDateKind kind, bool from1904)
{
    return kind != XlsDateKind::None && std::isfinite(days) && days >= 0 &&
           days < (from1904 ? LastDay1904 : LastDay1900) + 1;
}

std::string xlsDateText(double days, XlsDateKind kind, bool from1904)
{
    if (!xlsDateShown(days, kind, from1904))
        return {};
    const double whole = std::floor(days);
    // The seconds of the day, rounded; a day's last half second reads 24:00:00, the day is not carried.
    const long seconds = long(std::floor((days - whole) * 86400.0 + 0.5));
    char text[32];
    const int timeLength =
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    const std::string time(text, std::size_t(timeLength));
    switch (kind) {
    case XlsDateKind::Date: return dateOf((long long)(whole), from1904);
    case XlsDateKind::Time: return time;
    default: return dateOf((long long)(whole), from1904) + ' ' + time;
    }
}

std::string_view xlsErrorText(std::uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return {};
    }
}

void BiffCells::place(char kind, std::uint32_t row, std::uint16_t col)
{
    m_packed += kind;
    m_packed.append(reinterpret_cast<const char *>(&row), sizeof row);
    m_packed.append(reinterpret_cast<const char *>(&col), sizeof col);
}

void BiffCells::number(std::uint32_t row, std::uint16_t col, double value)
{
    place(XlsAnswer::Number, row, col);
    m_packed.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void BiffCells::text(std::uint32_t row, std::uint16_t col, std::string_view text)
{
    place(XlsAnswer::Text, row, col);
    const std::uint32_t length = std::uint32_t(text.size());
    m_packed.append(reinterpret_cast<const char *>(&length), sizeof length);
    m_packed += text;
}

const BiffCells &BiffWorkbook::cells(const BiffSheet &sheet) const
{
    static const BiffCells none;
    return sheet.substream >= 0 ? substreamCells[std::size_t(sheet.substream)] : none;
}

BiffWorkbook readBiffWorkbook(const std::uint8_t *data, std::size_t size)
{
    try {
        return BiffWalk(data, size).run();
    } catch (const BrokenInput &broken) {
        return BiffWorkbook{BiffVerdict::Broken, broken.reason, {}, {}};
    } catch (const NoGlobals &) {
        return BiffWorkbook{BiffVerdict::NoWorkbook, "no workbook globals at the start", {}, {}};
    } catch (const UnknownCodePage &) {
        return BiffWorkbook{BiffVerdict::UnknownCodePage, "code page without a converter", {}, {}};
    } catch (const std::bad_alloc &) {
        return BiffWorkbook{BiffVerdict::Broken, "out of memory", {}, {}};
    }
}
