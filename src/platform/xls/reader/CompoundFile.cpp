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

using XlsBytes::BrokenInput;
using XlsBytes::u16;
using XlsBytes::u32;

class Compound
{
  public:
    Compound(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    void readHeader()
    {
        const std::uint8_t *h = m_data;
        if (u16(h + 0x1C) != 0xFFFE)
            throw BrokenInput{"byte order mark"};
        const unsigned shift = u16(h + 0x1E);
        const unsigned miniShift = u16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            throw BrokenInput{"sector size"};
        m_sectorSize = std::size_t(1) << shift;
        m_miniSectorSize = std::size_t(1) << miniShift;
        // Sectors that start inside the file; the last one may be cut short, which ReadSector checks.
        m_sectorCount = m_size <= m_sectorSize ? 0 : (m_size - m_sectorSize + m_sectorSize - 1) / m_sectorSize;
        m_miniCutoff = u32(h + 0x38);

        // The allocation table's own sectors: 109 in the header, the rest in a chain of list sectors.
        const std::uint32_t fatCount = u32(h + 0x2C);
        if (fatCount > m_sectorCount)
            throw BrokenInput{"allocation table larger than the file"};
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < HeaderFatEntries && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(h + 0x4C + 4 * i));
        std::uint32_t listSector = u32(h + 0x44);
        std::size_t listSteps = 0;
        const std::size_t perList = m_sectorSize / 4 - 1;
        while (fatSectors.size() < fatCount) {
            if (listSector >= m_sectorCount || ++listSteps > m_sectorCount)
                throw BrokenInput{"allocation table list"};
            const std::uint8_t *list = sectorData(listSector);
            for (std::size_t i = 0; i < perList && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(list + 4 * i));
            listSector = u32(list + 4 * perList);
        }
        m_fat.reserve(fatSectors.size() * (m_sectorSize / 4));
        for (const std::uint32_t sector : fatSectors) {
            if (sector >= m_sectorCount)
                throw BrokenInput{"allocation table sector"};
            const std::uint8_t *p = sectorData(sector);
            for (std::size_t i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(p + 4 * i));
        }
    }

    // The sectors of the chain from first, in order, each one of the count sectors there are. A chain
    // never visits more sectors than there are, so one that runs in a circle ends here, and nothing sized
    // by a chain is larger than the file.
    static std::vector<std::uint32_t> chain(std::uint32_t first, const std::vector<std::uint32_t> &table,
                                            std::size_t count)
    {
        std::vector<std::uint32_t> chain;
        std::uint32_t sector = first;
        while (sector != EndOfChain) {
            if (sector >= table.size() || sector >= count || chain.size() >= count)
                throw BrokenInput{"sector chain"};
            chain.push_back(sector);
            sector = table[sector];
        }
        return chain;
    }

    // Size bytes of the stream whose sectors (of sectorSize bytes) lie at the offsets read gives.
    template <typename TSectorAt>
    std::vector<std::uint8_t> gather(const std::vector<std::uint32_t> &chain, std::size_t sectorSize,
                                     std::uint64_t size, TSectorAt sectorAt) const
    {
        if (size > std::uint64_t(chain.size()) * sectorSize)
            throw BrokenInput{"stream longer than its chain"};
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
        std::size_t done = 0;
        for (std::size_t i = 0; done < out.size(); ++i) {
            const std::size_t part = std::min(sectorSize, out.size() - done);
            std::memcpy(out.data() + done, sectorAt(chain[i], part), part);
            done += part;
        }
        return out;
    }

    std::vector<std::uint8_t> readStream(std::uint32_t first, std::uint64_t size) const
    {
        if (size > m_size)
            throw BrokenInput{"stream larger than the file"};
        return gather(chain(first, m_fat, m_sectorCount), m_sectorSize, size,
                      [this](std::uint32_t sector, std::size_t part) { return sectorData(sector, part); });
    }

    CompoundResult workbook(std::vector<std::uint8_t> &stream)
    {
        const std::vector<std::uint32_t> dirChain = chain(u32(m_data + 0x30), m_fat, m_sectorCount);
        const std::vector<std::uint8_t> entries =
            gather(dirChain, m_sectorSize, std::uint64_t(dirChain.size()) * m_sectorSize,
                   [this](std::uint32_t sector, std::size_t part) { return sectorData(sector, part); });
        if (entries.size() < DirEntrySize || entries[0x42] != 5)
            throw BrokenInput{"root entry"};
        for (std::size_t at = 0; at + DirEntrySize <= entries.size(); at += DirEntrySize) {
            // A name is at most 31 characters and its terminator; longer lengths are a damaged directory.
            const unsigned nameBytes = u16(entries.data() + at + 0x40);
            if (nameBytes > 64 || nameBytes % 2 != 0)
                throw BrokenInput{"directory entry name"};
        }
        const std::uint8_t *found = workbookEntry(rootChildren(entries));
        if (!found)
            return CompoundResult::NoWorkbook;
        const std::uint64_t size = entrySize(found);
        if (size >= m_miniCutoff)
            stream = readStream(u32(found + 0x74), size);
        else
            stream = miniStream(entries.data(), u32(found + 0x74), size);
        return CompoundResult::Ok;
    }

  private:
    // Sector n's bytes; at least part of them must lie inside the file.
    const std::uint8_t *sectorData(std::uint32_t sector, std::size_t part = 0) const
    {
        const std::uint64_t offset = (std::uint64_t(sector) + 1) * m_sectorSize;
        if (sector >= m_sectorCount || offset + (part ? part : m_sectorSize) > m_size)
            throw BrokenInput{"sector past the end of the file"};
        return m_data + offset;
    }

    std::uint64_t entrySize(const std::uint8_t *entry) const
    {
        // Version 3 files keep only the low half; some writers leave garbage in the high one.
        return m_sectorSize == 512 ? u32(entry + 0x78) : u32(entry + 0x78) | std::uint64_t(u32(entry + 0x7C)) << 32;
    }

    static bool nameIs(const std::uint8_t *entry, const char *name)
    {
        const std::size_t length = std::strlen(name);
        if (u16(entry + 0x40) != 2 * (length + 1))
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned c = u16(entry + 2 * i);
            const unsigned upper = c >= 'a' && c <= 'z' ? c - 32 : c;
            const unsigned wanted = name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i];
            if (upper != wanted)
                return false;
        }
        return true;
    }

    // The entries of the root storage: the tree of siblings below the root's child. Streams inside other
    // storages (an embedded workbook, a macro project) are not the workbook's.
    static std::vector<const std::uint8_t *> rootChildren(const std::vector<std::uint8_t> &entries)
    {
        const std::size_t count = entries.size() / DirEntrySize;
        std::vector<bool> seen(count);
        seen[0] = true;
        std::vector<std::uint32_t> pending{u32(entries.data() + 0x4C)};
        std::vector<const std::uint8_t *> children;
        while (!pending.empty()) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            if (at == NoEntry)
                continue;
            if (at >= count || seen[at])
                throw BrokenInput{"directory tree"};
            seen[at] = true;
            const std::uint8_t *entry = entries.data() + std::size_t(at) * DirEntrySize;
            children.push_back(entry);
            pending.push_back(u32(entry + 0x44));
            pending.push_back(u32(entry + 0x48));
        }
        return children;
    }

    // The one stream read as the workbook: "Workbook" (Excel 97 and later), else "Book" (Excel 5.0/95), in
    // the root storage, letter case ignored as the format compares names. Excel 97 may save both, for the
    // older versions to read; "Workbook" is the newer one. Two streams of one name make the file ambiguous.
    static const std::uint8_t *workbookEntry(const std::vector<const std::uint8_t *> &children)
    {
        for (const char *name : {"Workbook", "Book"}) {
            const std::uint8_t *found = nullptr;
            for (const std::uint8_t *entry : children) {
                if (entry[0x42] != 2 || !nameIs(entry, name))
                    continue;
                if (found)
                    throw BrokenInput{"two workbook streams of one name"};
                found = entry;
            }
            if (found)
                return found;
        }
        return nullptr;
    }

    // Small streams live in 64-byte pieces inside the root entry's stream, chained by their own table.
    std::vector<std::uint8_t> miniStream(const std::uint8_t *root, std::uint32_t first, std::uint64_t size) const
    {
        const std::uint32_t miniFatCount = u32(m_data + 0x40);
        if (miniFatCount > m_sectorCount)
            throw BrokenInput{"small-stream table larger than the file"};
        const std::vector<std::uint8_t> miniFatBytes =
            readStream(u32(m_data + 0x3C), std::uint64_t(miniFatCount) * m_sectorSize);
        std::vector<std::uint32_t> miniFat(miniFatBytes.size() / 4);
        for (std::size_t i = 0; i < miniFat.size(); ++i)
            miniFat[i] = u32(miniFatBytes.data() + 4 * i);
        const std::vector<std::uint8_t> container = readStream(u32(root + 0x74), entrySize(root));
        return gather(chain(first, miniFat, (container.size() + m_miniSectorSize - 1) / m_miniSectorSize),
                      m_miniSectorSize, size, [this, &container](std::uint32_t sector, std::size_t part) {
                          const std::uint64_t offset = std::uint64_t(sector) * m_miniSectorSize;
                          if (offset + part > container.size())
                              throw BrokenInput{"small sector past its container"};
                          return container.data() + offset;
                      });
    }

    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_sectorSize = 512;
    std::size_t m_miniSectorSize = 64;
    std::size_t m_sectorCount = 0;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
};

} // namespace

CompoundResult readCompoundWorkbook(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &stream,
                                    std::string &reason)
{
    static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size < sizeof signature || std::memcmp(data, signature, sizeof signature) != 0)
        return CompoundResult::NotCompound;
    if (size < HeaderSize) {
        reason = "header cut short";
        return CompoundResult::Broken;
    }
    try {
        Compound compound(data, size);
        compound.readHeader();
        return compound.workbook(stream);
    } catch (const BrokenInput &broken) {
        reason = broken.reason;
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    }
    stream.clear();
    return CompoundResult::Broken;
}
