#include "platform/xls/reader/XlsFile.h"

#include "platform/xls/reader/CompoundFile.h"
#include "platform/xls/reader/FileBytes.h"
#include "platform/xls/reader/XlsAnswer.h"

#include <string>
#include <vector>

namespace
{

using XlsBytes::u16;

constexpr std::size_t HeaderSize = 512; // a compound document's header fills the first sector

bool startsWithBof(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return false;
    const std::uint16_t type = u16(data);
    return type == 0x0009 || type == 0x0209 || type == 0x0409 || type == 0x0809;
}

// Excel 5.0 to 2003 (BIFF5, 7 and 8) start with the same BOF record; older versions with their own.
bool isBiff5To8(const std::vector<std::uint8_t> &stream)
{
    return stream.size() >= 8 && u16(stream.data()) == 0x0809 && u16(stream.data() + 2) >= 4 &&
           (u16(stream.data() + 4) == 0x0500 || u16(stream.data() + 4) == 0x0600);
}

} // namespace

XlsFileReading readXlsFile(const std::uint8_t *data, std::size_t size)
{
    XlsFileReading reading;
    std::vector<std::uint8_t> stream;
    std::string reason;
    bool bare = false;
    switch (readCompoundWorkbook(data, size, stream, reason)) {
    case CompoundResult::Ok: break;
    case CompoundResult::Broken: reading.workbook = BiffWorkbook{BiffVerdict::Broken, reason, {}, {}}; return reading;
    case CompoundResult::NoWorkbook: reading.refusal = XlsAnswer::NoWorkbook; return reading;
    case CompoundResult::NotCompound:
        if (!startsWithBof(data, size)) {
            reading.refusal = size < HeaderSize ? XlsAnswer::FileCutShort : XlsAnswer::NoSignature;
            return reading;
        }
        stream.assign(data, data + size);
        bare = true;
        break;
    }
    reading.workbook = readBiffWorkbook(stream.data(), stream.size());
    // Only Excel 5.0 and later are walked; a start record of another version is no workbook of theirs.
    if (reading.workbook.verdict == BiffVerdict::Readable && !isBiff5To8(stream)) {
        reading.refusal = bare ? XlsAnswer::NoSignature : XlsAnswer::NoWorkbookStart;
        reading.workbook = BiffWorkbook{};
    }
    return reading;
}
