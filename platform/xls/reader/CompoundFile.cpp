#include "platform/xls/reader/CompoundFile.h"
#include "platform/xls/reader/FileBytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t NoEntry = 0xFFFFFFFF;
constexpr std::size_t HeaderSize = 512;
constexpr std::size_t DirEntrySize = 128;
constexpr std::size_t HeaderFatEntries = 109;

using XlsBytes::TBroken;
using XlsBytes::U16;
using XlsBytes::U32;

class TCompound
{
  public:
    TCompound(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}

    void ReadHeader()
    {
        const std::uint8_t *h = FData;
        if (U16(h + 0x1C) != 0xFFFE)
            throw TBroken{"byte order mark"};
        const unsigned shift = U16(h + 0x1E);
        const unsigned miniShift = U16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            throw TBroken{"sector size"};
        FSectorSize = std::size_t(1) << shift;
        FMiniSectorSize = std::size_t(1) << miniShift;
        // Sectors that start inside the file; the last one may be cut short, which ReadSector checks.
        FSectorCount = FSize <= FSectorSize ? 0 : (FSize - FSectorSize + FSectorSize - 1) / FSectorSize;
        FMiniCutoff = U32(h + 0x38);

        // The allocation table's own sectors: 109 in the header, the rest in a chain of list sectors.
        const std::uint32_t fatCount = U32(h + 0x2C);
        if (fatCount > FSectorCount)
            throw TBroken{"allocation table larger than the file"};
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < HeaderFatEntries && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(h + 0x4C + 4 * i));
        std::uint32_t listSector = U32(h + 0x44);
        std::size_t listSteps = 0;
        const std::size_t perList = FSectorSize / 4 - 1;
        while (fatSectors.size() < fatCount) {
            if (listSector >= FSectorCount || ++listSteps > FSectorCount)
                throw TBroken{"allocation table list"};
            const std::uint8_t *list = Sector(listSector);
            for (std::size_t i = 0; i < perList && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(U32(list + 4 * i));
            listSector = U32(list + 4 * perList);
        }
        FFat.reserve(fatSectors.size() * (FSectorSize / 4));
        for (const std::uint32_t sector : fatSectors) {
            if (sector >= FSectorCount)
                throw TBroken{"allocation table sector"};
            const std::uint8_t *p = Sector(sector);
            for (std::size_t i = 0; i < FSectorSize / 4; ++i)
                FFat.push_back(U32(p + 4 * i));
        }
    }

    // The sectors of the chain from first, in order, each one of the count sectors there are. A chain
    // never visits more sectors than there are, so one that runs in a circle ends here, and nothing sized
    // by a chain is larger than the file.
    static std::vector<std::uint32_t> Chain(std::uint32_t first, const std::vector<std::uint32_t> &table,
                                            std::size_t count)
    {
        std::vector<std::uint32_t> chain;
        std::uint32_t sector = first;
        while (sector != EndOfChain) {
            if (sector >= table.size() || sector >= count || chain.size() >= count)
                throw TBroken{"sector chain"};
            chain.push_back(sector);
            sector = table[sector];
        }
        return chain;
    }

    // Size bytes of the stream whose sectors (of sectorSize bytes) lie at the offsets read gives.
    template <typename TSectorAt>
    std::vector<std::uint8_t> Gather(const std::vector<std::uint32_t> &chain, std::size_t sectorSize,
                                     std::uint64_t size, TSectorAt sectorAt) const
    {
        if (size > std::uint64_t(chain.size()) * sectorSize)
            throw TBroken{"stream longer than its chain"};
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
        std::size_t done = 0;
        for (std::size_t i = 0; done < out.size(); ++i) {
            const std::size_t part = std::min(sectorSize, out.size() - done);
            std::memcpy(out.data() + done, sectorAt(chain[i], part), part);
            done += part;
        }
        return out;
    }

    std::vector<std::uint8_t> Stream(std::uint32_t first, std::uint64_t size) const
    {
        if (size > FSize)
            throw TBroken{"stream larger than the file"};
        return Gather(Chain(first, FFat, FSectorCount), FSectorSize, size,
                      [this](std::uint32_t sector, std::size_t part) { return Sector(sector, part); });
    }

    TCompoundResult Workbook(std::vector<std::uint8_t> &stream)
    {
        const std::vector<std::uint32_t> dirChain = Chain(U32(FData + 0x30), FFat, FSectorCount);
        const std::vector<std::uint8_t> entries =
            Gather(dirChain, FSectorSize, std::uint64_t(dirChain.size()) * FSectorSize,
                   [this](std::uint32_t sector, std::size_t part) { return Sector(sector, part); });
        if (entries.size() < DirEntrySize || entries[0x42] != 5)
            throw TBroken{"root entry"};
        for (std::size_t at = 0; at + DirEntrySize <= entries.size(); at += DirEntrySize) {
            // A name is at most 31 characters and its terminator; longer lengths are a damaged directory.
            const unsigned nameBytes = U16(entries.data() + at + 0x40);
            if (nameBytes > 64 || nameBytes % 2 != 0)
                throw TBroken{"directory entry name"};
        }
        const std::uint8_t *found = WorkbookEntry(RootChildren(entries));
        if (!found)
            return TCompoundResult::NoWorkbook;
        const std::uint64_t size = EntrySize(found);
        if (size >= FMiniCutoff)
            stream = Stream(U32(found + 0x74), size);
        else
            stream = MiniStream(entries.data(), U32(found + 0x74), size);
        return TCompoundResult::Ok;
    }

  private:
    // Sector n's bytes; at least part of them must lie inside the file.
    const std::uint8_t *Sector(std::uint32_t sector, std::size_t part = 0) const
    {
        const std::uint64_t offset = (std::uint64_t(sector) + 1) * FSectorSize;
        if (sector >= FSectorCount || offset + (part ? part : FSectorSize) > FSize)
            throw TBroken{"sector past the end of the file"};
        return FData + offset;
    }

    std::uint64_t EntrySize(const std::uint8_t *entry) const
    {
        // Version 3 files keep only the low half; some writers leave garbage in the high one.
        return FSectorSize == 512 ? U32(entry + 0x78) : U32(entry + 0x78) | std::uint64_t(U32(entry + 0x7C)) << 32;
    }

    static bool NameIs(const std::uint8_t *entry, const char *name)
    {
        const std::size_t length = std::strlen(name);
        if (U16(entry + 0x40) != 2 * (length + 1))
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned c = U16(entry + 2 * i);
            const unsigned upper = c >= 'a' && c <= 'z' ? c - 32 : c;
            const unsigned wanted = name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i];
            if (upper != wanted)
                return false;
        }
        return true;
    }

    // The entries of the root storage: the tree of siblings below the root's child. Streams inside other
    // storages (an embedded workbook, a macro project) are not the workbook's.
    static std::vector<const std::uint8_t *> RootChildren(const std::vector<std::uint8_t> &entries)
    {
        const std::size_t count = entries.size() / DirEntrySize;
        std::vector<bool> seen(count);
        seen[0] = true;
        std::vector<std::uint32_t> pending{U32(entries.data() + 0x4C)};
        std::vector<const std::uint8_t *> children;
        while (!pending.empty()) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            if (at == NoEntry)
                continue;
            if (at >= count || seen[at])
                throw TBroken{"directory tree"};
            seen[at] = true;
            const std::uint8_t *entry = entries.data() + std::size_t(at) * DirEntrySize;
            children.push_back(entry);
            pending.push_back(U32(entry + 0x44));
            pending.push_back(U32(entry + 0x48));
        }
        return children;
    }

    // The one stream read as the workbook: "Workbook" (Excel 97 and later), else "Book" (Excel 5.0/95), in
    // the root storage, letter case ignored as the format compares names. Excel 97 may save both, for the
    // older versions to read; "Workbook" is the newer one. Two streams of one name make the file ambiguous.
    static const std::uint8_t *WorkbookEntry(const std::vector<const std::uint8_t *> &children)
    {
        for (const char *name : {"Workbook", "Book"}) {
            const std::uint8_t *found = nullptr;
            for (const std::uint8_t *entry : children) {
                if (entry[0x42] != 2 || !NameIs(entry, name))
                    continue;
                if (found)
                    throw TBroken{"two workbook streams of one name"};
                found = entry;
            }
            if (found)
                return found;
        }
        return nullptr;
    }

    // Small streams live in 64-byte pieces inside the root entry's stream, chained by their own table.
    std::vector<std::uint8_t> MiniStream(const std::uint8_t *root, std::uint32_t first, std::uint64_t size) const
    {
        const std::uint32_t miniFatCount = U32(FData + 0x40);
        if (miniFatCount > FSectorCount)
            throw TBroken{"small-stream table larger than the file"};
        const std::vector<std::uint8_t> miniFatBytes =
            Stream(U32(FData + 0x3C), std::uint64_t(miniFatCount) * FSectorSize);
        std::vector<std::uint32_t> miniFat(miniFatBytes.size() / 4);
        for (std::size_t i = 0; i < miniFat.size(); ++i)
            miniFat[i] = U32(miniFatBytes.data() + 4 * i);
        const std::vector<std::uint8_t> container = Stream(U32(root + 0x74), EntrySize(root));
        return Gather(Chain(first, miniFat, (container.size() + FMiniSectorSize - 1) / FMiniSectorSize),
                      FMiniSectorSize, size, [this, &container](std::uint32_t sector, std::size_t part) {
                          const std::uint64_t offset = std::uint64_t(sector) * FMiniSectorSize;
                          if (offset + part > container.size())
                              throw TBroken{"small sector past its container"};
                          return container.data() + offset;
                      });
    }

    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FSectorSize = 512;
    std::size_t FMiniSectorSize = 64;
    std::size_t FSectorCount = 0;
    std::uint32_t FMiniCutoff = 4096;
    std::vector<std::uint32_t> FFat;
};

} // namespace

TCompoundResult ReadCompoundWorkbook(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &stream,
                                     std::string &reason)
{
    static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size < sizeof signature || std::memcmp(data, signature, sizeof signature) != 0)
        return TCompoundResult::NotCompound;
    if (size < HeaderSize) {
        reason = "header cut short";
        return TCompoundResult::Broken;
    }
    try {
        TCompound compound(data, size);
        compound.ReadHeader();
        return compound.Workbook(stream);
    } catch (const TBroken &broken) {
        reason = broken.Reason;
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    }
    stream.clear();
    return TCompoundResult::Broken;
}
