/*
 * Walks the BIFF record stream of an .xls workbook, checking it for damage and collecting the
 * worksheets' formula and boolean cells. ReadBiffWorkbook runs a TBiffWalk over the bytes. Run
 * steps record by record, tracking BOF/EOF nesting, and hands each record at depth 1 to Record.
 * The globals substream supplies sheet names keyed by their BOF offset and the shared-string count
 * that later LABELSST records are checked against. Damage throws TBroken, which becomes a Broken
 * verdict with its reason; a FILEPASS record gives a Protected verdict.
 */
#include "platform/xls/reader/BiffWorkbook.h"

#include "platform/xls/reader/FileBytes.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>

namespace
{

enum : std::uint16_t {
    RecFormula = 0x0006,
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
constexpr std::uint16_t WorksheetType = 0x0010;
constexpr std::uint16_t GlobalsType = 0x0005;

using XlsBytes::TBroken;
using XlsBytes::U16;
using XlsBytes::U32;

// Encodes one code point as 1 to 4 UTF-8 bytes by its range: 0xE9 gives C3 A9, and 0x20AC gives E2
// 82 AC.
void AppendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const std::vector<std::uint16_t> &units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        // A high surrogate followed by a low one combine, so D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
    }
    return out;
}

// Characters of a string body: one byte each (the low half of UTF-16) or two.
std::size_t TakeChars(const std::uint8_t *p, std::size_t available, bool wide, std::size_t wanted,
                      std::vector<std::uint16_t> &units)
{
    const std::size_t width = wide ? 2 : 1;
    // Only whole characters are taken: wide, with 5 bytes available and 3 wanted, gives 2. The
    // caller compares the result with the count it wanted to detect a cut string.
    const std::size_t count = std::min(wanted, available / width);
    for (std::size_t i = 0; i < count; ++i)
        units.push_back(wide ? U16(p + 2 * i) : p[i]);
    return count;
}

// The shared strings: one SST record and the CONTINUE records after it, read as one run of bytes, except
// that characters going on in a new record start with a fresh width flag there.
class TSharedStrings
{
  public:
    // Collects the SST body and each CONTINUE record directly after it as parts. It stops at the
    // first other record, or at a header or body that would run past the data.
    TSharedStrings(const std::uint8_t *data, std::size_t size, std::size_t sstBody, std::size_t sstLength)
    {
        FParts.push_back({data + sstBody, sstLength});
        for (std::size_t next = sstBody + sstLength;
             next + 4 <= size && U16(data + next) == RecContinue && next + 4 + U16(data + next + 2) <= size;
             next += 4 + U16(data + next + 2))
            FParts.push_back({data + next + 4, U16(data + next + 2)});
    }

    // The number of strings, after every one of them was found whole.
    std::uint32_t Check()
    {
        // The first 4 bytes of the SST body are skipped; the count after them is how many strings
        // are walked and returned.
        Skip(4);
        const std::uint32_t unique = U32Value();
        for (std::uint32_t i = 0; i < unique; ++i) {
            const std::size_t count = U16Value();
            const std::uint8_t flags = Byte();
            // Bit 0 of the flags is the character width, 0x08 adds a run count whose 4-byte
            // entries are skipped after the characters, and 0x04 a length of extra bytes skipped
            // after those.
            const std::size_t runs = flags & 0x08 ? U16Value() : 0;
            const std::size_t extra = flags & 0x04 ? U32Value() : 0;
            Chars(count, flags & 1);
            Skip(4 * runs);
            Skip(extra);
        }
        return unique;
    }

  private:
    struct TPart {
        const std::uint8_t *Data;
        std::size_t Size;
    };

    std::uint8_t Byte()
    {
        // Exhausted parts are passed over before reading, so a multi-byte value may span the end
        // of one part and the start of the next.
        while (FPart < FParts.size() && FAt == FParts[FPart].Size) {
            ++FPart;
            FAt = 0;
        }
        if (FPart == FParts.size())
            throw TBroken{"shared strings cut short"};
        return FParts[FPart].Data[FAt++];
    }
    std::uint16_t U16Value()
    {
        const std::uint16_t low = Byte();
        return std::uint16_t(low | Byte() << 8);
    }
    std::uint32_t U32Value()
    {
        const std::uint32_t low = U16Value();
        return low | std::uint32_t(U16Value()) << 16;
    }
    void Skip(std::size_t count)
    {
        while (count > 0) {
            if (FPart == FParts.size())
                throw TBroken{"shared strings cut short"};
            const std::size_t step = std::min(count, FParts[FPart].Size - FAt);
            FAt += step;
            count -= step;
            // The cursor moves to the next part only while bytes remain to skip. A skip ending
            // exactly at a part's end stays there, so Byte moves on without a flag while Chars
            // reads a fresh one.
            if (FAt == FParts[FPart].Size && count > 0) {
                ++FPart;
                FAt = 0;
            }
        }
    }
    void Chars(std::size_t count, bool wide)
    {
        while (count > 0) {
            // Characters running into a new part start with a width flag byte there, so one string
            // may switch between one-byte and two-byte characters.
            if (FAt == FParts[FPart].Size) {
                if (++FPart == FParts.size())
                    throw TBroken{"shared string cut short"};
                FAt = 0;
                wide = Byte() & 1;
                continue;
            }
            const std::size_t width = wide ? 2 : 1;
            const std::size_t step = std::min(count, (FParts[FPart].Size - FAt) / width);
            // A part with a single byte left for a wide character would split it, and that is
            // refused.
            if (step == 0)
                throw TBroken{"character split between records"};
            FAt += step * width;
            count -= step;
        }
    }

    std::vector<TPart> FParts;
    std::size_t FPart = 0;
    std::size_t FAt = 0;
};

class TBiffWalk
{
  public:
    TBiffWalk(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}

    TBiffWorkbook Run()
    {
        TBiffWorkbook book;
        std::size_t pos = 0;
        int depth = 0;
        bool first = true;
        while (pos + 4 <= FSize) {
            const std::uint16_t type = U16(FData + pos);
            const std::size_t length = U16(FData + pos + 2);
            const std::uint8_t *body = FData + pos + 4;
            // Outside every substream only a BOF may come. The first record must be one, and
            // anything else after the last EOF ends the walk.
            if (depth == 0 && !IsBof(type)) {
                if (first)
                    throw TBroken{"no BOF record at the start"};
                break; // what follows the last substream is padding
            }
            // The length is checked against the record limit and the bytes left before the body is
            // used.
            if (length > MaxRecordLength || pos + 4 + length > FSize)
                throw TBroken{"record cut short"};
            const std::size_t next = pos + 4 + length;
            if (IsBof(type)) {
                if (length < 4)
                    throw TBroken{"BOF record cut short"};
                // depth counts open BOFs. A chart inside a worksheet reaches 2, and only records
                // at depth 1 are examined.
                if (++depth > MaxDepth)
                    throw TBroken{"substreams nested too deep"};
                if (depth == 1)
                    BeginSubstream(book, first, type, body, pos);
                first = false;
            } else if (type == RecEof) {
                if (--depth == 0)
                    FSheet = -1;
            } else if (type == RecFilePass && depth == 1) {
                // Returns no sheets and no reason, dropping everything collected so far.
                return TBiffWorkbook{TBiffVerdict::Protected, {}, {}}; // what follows is encrypted
            } else if (depth == 1) {
                // Record returns the next position itself, because a STRING record may consume the
                // CONTINUE records after it.
                pos = Record(book, type, body, length, next);
                continue;
            }
            pos = next;
        }
        return book;
    }

  private:
    static bool IsBof(std::uint16_t type)
    {
        return type == RecBof || type == RecBof2 || type == RecBof3 || type == RecBof4;
    }

    void BeginSubstream(TBiffWorkbook &book, bool first, std::uint16_t type, const std::uint8_t *body, std::size_t pos)
    {
        FDimensions = 0;
        FPending = false;
        FSheet = -1;
        FInGlobals = false;
        if (first) {
            // The first BOF sets the format for the whole walk. FBiff8 is set only for a RecBof
            // whose version word is 0x0600, and FInGlobals only for a globals substream in that
            // format.
            FBiff8 = type == RecBof && U16(body) == 0x0600;
            FInGlobals = FBiff8 && U16(body + 2) == GlobalsType;
            return;
        }
        // A later substream becomes a sheet only if BoundSheet recorded its BOF offset and its
        // type word is WorksheetType. Any other substream leaves FSheet at -1 and adds no cells.
        const auto sheet = FSheetsAt.find(pos);
        if (!FBiff8 || U16(body + 2) != WorksheetType || sheet == FSheetsAt.end())
            return;
        FSheet = int(book.Sheets.size());
        book.Sheets.push_back(TBiffSheet{sheet->second, {}});
    }

    // One record of a top-level substream; returns where the next record starts.
    std::size_t Record(TBiffWorkbook &book, std::uint16_t type, const std::uint8_t *body, std::size_t length,
                       std::size_t next)
    {
        // Size, sheet-list and shared-string records are read in any top-level substream.
        // Dimension allows one size record per substream; BeginSubstream resets its count.
        if (type == RecDimension || (type == RecDimension2 && !FBiff8 && length >= 8))
            Dimension(body, length);
        else if (type == RecBoundSheet && FBiff8)
            BoundSheet(body, length);
        else if (type == RecSst && FBiff8)
            FSharedStrings = TSharedStrings(FData, FSize, std::size_t(body - FData), length).Check();
        // Cell records are checked in every BIFF8 substream, whether or not it became a sheet.
        if (FBiff8)
            CheckCellRecord(type, body, length);
        if (FSheet < 0)
            return next;
        std::vector<TBiffCell> &cells = book.Sheets[std::size_t(FSheet)].Cells;
        switch (type) {
        case RecFormula: Formula(cells, body, length); break;
        case RecBoolErr: BoolErr(cells, body, length); break;
        case RecString:
            // A STRING fills the last cell only while a formula waits for its text; otherwise it
            // is passed over.
            if (FPending)
                return String(cells.back(), body, length, next);
            break;
        case RecArray:
        case RecTable:
        case RecSharedFormula: break; // they may stand between a formula and its text
        // Any other record ends the wait, so a STRING after it is not attached to the formula.
        default: FPending = false; break;
        }
        return next;
    }

    void Dimension(const std::uint8_t *body, std::size_t length)
    {
        if (++FDimensions > 1)
            throw TBroken{"a second sheet size record"};
        std::uint32_t firstRow, endRow, firstCol, endCol;
        if (FBiff8) {
            if (length < 12)
                throw TBroken{"sheet size record cut short"};
            firstRow = U32(body);
            endRow = U32(body + 4);
            firstCol = U16(body + 8);
            endCol = U16(body + 10);
        } else {
            if (length < 8)
                throw TBroken{"sheet size record cut short"};
            firstRow = U16(body);
            endRow = U16(body + 2);
            firstCol = U16(body + 4);
            endCol = U16(body + 6);
        }
        // The end values may equal the limits (endRow 65536) but not pass them, and a range whose
        // first equals its end is allowed.
        if (endRow > MaxRows || endCol > MaxColumns || firstRow > endRow || firstCol > endCol)
            throw TBroken{"sheet size beyond what an .xls holds"};
    }

    void BoundSheet(const std::uint8_t *body, std::size_t length)
    {
        if (length < 8)
            throw TBroken{"sheet record cut short"};
        // Byte 6 is the name's character count and bit 0 of byte 7 its width. The 32-bit value at
        // the start keys the name by BOF offset, where BeginSubstream looks it up.
        const std::size_t count = body[6];
        const bool wide = body[7] & 1;
        std::vector<std::uint16_t> units;
        if (TakeChars(body + 8, length - 8, wide, count, units) != count)
            throw TBroken{"sheet name cut short"};
        FSheetsAt[U32(body)] = Utf8(units);
    }

    // The cell records the library reads: inside their record, on a worksheet, inside the sheet, and
    // pointing at strings and numbers that are there.
    void CheckCellRecord(std::uint16_t type, const std::uint8_t *body, std::size_t length) const
    {
        const bool cell = type == RecNumber || type == RecLabelSst || type == RecLabel || type == RecRk ||
                          type == RecMulRk || type == RecBoolErr || type == RecFormula;
        if (!cell)
            return;
        // A cell record in the globals substream is damage.
        if (FInGlobals)
            throw TBroken{"cell outside every sheet"};
        switch (type) {
        case RecNumber: {
            CheckCell(body, length, 14);
            double value;
            // memcpy reads the 8 bytes at any alignment; a NaN or an infinite value is damage.
            std::memcpy(&value, body + 6, sizeof value);
            if (!std::isfinite(value))
                throw TBroken{"a number that is none"};
            break;
        }
        case RecLabelSst:
            CheckCell(body, length, 10);
            if (U32(body + 6) >= FSharedStrings)
                throw TBroken{"shared string that is not there"};
            break;
        case RecLabel: {
            CheckCell(body, length, 9);
            const std::size_t count = U16(body + 6);
            std::vector<std::uint16_t> units;
            if (TakeChars(body + 9, length - 9, body[8] & 1, count, units) != count)
                throw TBroken{"text cut short"};
            break;
        }
        case RecRk: CheckCell(body, length, 10); break;
        case RecMulRk:
            CheckCell(body, length, 6);
            // first column, then 6 bytes per cell, then the last column
            if ((length - 6) % 6 != 0 || U16(body + length - 2) != U16(body + 2) + (length - 6) / 6 - 1 ||
                U16(body + length - 2) >= MaxColumns)
                throw TBroken{"row of numbers that does not fit"};
            break;
        default: break;
        }
    }

    static void CheckCell(const std::uint8_t *body, std::size_t length, std::size_t needed)
    {
        // Every cell record holds its column at byte 2; columns from MaxColumns on lie outside the
        // sheet.
        if (length < needed)
            throw TBroken{"cell record cut short"};
        if (U16(body + 2) >= MaxColumns)
            throw TBroken{"cell outside the sheet"};
    }

    void Formula(std::vector<TBiffCell> &cells, const std::uint8_t *body, std::size_t length)
    {
        CheckCell(body, length, 20);
        FPending = false;
        TBiffCell cell{U16(body), U16(body + 2), false, 0, {}};
        const std::uint8_t *value = body + 6;
        // When the value's last two bytes are 0xFFFF, the result is not a number and its first
        // byte picks the kind. A 0 means text in a following STRING record, and a 1 a boolean in
        // the third byte; any other kind leaves the cell empty.
        if (U16(value + 6) != 0xFFFF) {
            cell.IsNumber = true;
            std::memcpy(&cell.Number, value, sizeof cell.Number); // IEEE 754, little-endian as the host
        } else if (value[0] == 0) {
            FPending = true; // the text follows in a STRING record
        } else if (value[0] == 1) {
            cell.Text = value[2] ? "TRUE" : "FALSE";
        } // an error or an empty text reads empty
        cells.push_back(cell);
    }

    void BoolErr(std::vector<TBiffCell> &cells, const std::uint8_t *body, std::size_t length)
    {
        CheckCell(body, length, 8);
        FPending = false;
        TBiffCell cell{U16(body), U16(body + 2), false, 0, {}};
        // When byte 7 is zero, byte 6 is a boolean; otherwise the cell stays empty.
        if (body[7] == 0)
            cell.Text = body[6] ? "TRUE" : "FALSE";
        cells.push_back(cell);
    }

    // The text of the formula before; a long one goes on in CONTINUE records, each with its own width flag.
    std::size_t String(TBiffCell &cell, const std::uint8_t *body, std::size_t length, std::size_t next)
    {
        FPending = false;
        if (length < 3)
            throw TBroken{"text record cut short"};
        const std::size_t count = U16(body);
        std::vector<std::uint16_t> units;
        // Takes as many characters as this record holds; the rest come from CONTINUE records, each
        // starting with its own width flag byte.
        std::size_t taken = TakeChars(body + 3, length - 3, body[2] & 1, count, units);
        while (taken < count) {
            // Five bytes are needed for the header and at least the flag byte.
            if (next + 5 > FSize || U16(FData + next) != RecContinue)
                throw TBroken{"text cut short"};
            const std::size_t partLength = U16(FData + next + 2);
            if (partLength < 1 || partLength > MaxRecordLength || next + 4 + partLength > FSize)
                throw TBroken{"text continuation cut short"};
            const std::uint8_t *part = FData + next + 4;
            const std::size_t got = TakeChars(part + 1, partLength - 1, part[0] & 1, count - taken, units);
            // A continuation that adds no character counts as damage.
            if (got == 0)
                throw TBroken{"empty text continuation"};
            taken += got;
            next += 4 + partLength;
        }
        cell.Text = Utf8(units);
        // Returns the position after the last CONTINUE used, so Run does not read those records
        // again.
        return next;
    }

    const std::uint8_t *FData;
    std::size_t FSize;
    bool FBiff8 = false;
    bool FInGlobals = false;
    std::uint32_t FSharedStrings = 0;
    int FDimensions = 0;
    int FSheet = -1;       // index into the sheets of the substream being walked, or none
    bool FPending = false; // the last cell of FSheet waits for its text
    // Sheet names keyed by the file offset of their BOF, filled from BOUNDSHEET records.
    std::map<std::size_t, std::string> FSheetsAt;
};

} // namespace

TBiffWorkbook ReadBiffWorkbook(const std::uint8_t *data, std::size_t size)
{
    // Exceptions other than TBroken and std::bad_alloc pass to the caller.
    try {
        return TBiffWalk(data, size).Run();
    } catch (const TBroken &broken) {
        return TBiffWorkbook{TBiffVerdict::Broken, broken.Reason, {}};
    } catch (const std::bad_alloc &) {
        return TBiffWorkbook{TBiffVerdict::Broken, "out of memory", {}};
    }
}
