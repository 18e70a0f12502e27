#include "platform/xls/reader/BiffSharedStrings.h"

#include "platform/xls/reader/FileBytes.h"

#include <algorithm>

namespace
{

constexpr std::uint16_t RecContinue = 0x003C; // the record that goes on where the one before it ended

using XlsBytes::BrokenInput;
using XlsBytes::u16;

// The bytes of the SST record and its CONTINUE records, read in order across their borders.
class SharedStringRecords
{
  public:
    SharedStringRecords(const std::uint8_t *data, std::size_t size, std::size_t sstBody, std::size_t sstLength)
    {
        m_parts.push_back({data + sstBody, sstLength});
        for (std::size_t next = sstBody + sstLength;
             next + 4 <= size && u16(data + next) == RecContinue && next + 4 + u16(data + next + 2) <= size;
             next += 4 + u16(data + next + 2))
            m_parts.push_back({data + next + 4, u16(data + next + 2)});
    }

    std::uint8_t byte()
    {
        while (m_part < m_parts.size() && m_at == m_parts[m_part].size) {
            ++m_part;
            m_at = 0;
        }
        if (m_part == m_parts.size())
            throw BrokenInput{"shared strings cut short"};
        return m_parts[m_part].data[m_at++];
    }

    std::uint16_t u16Value()
    {
        const std::uint16_t low = byte();
        return std::uint16_t(low | byte() << 8);
    }

    std::uint32_t u32Value()
    {
        const std::uint32_t low = u16Value();
        return low | std::uint32_t(u16Value()) << 16;
    }

    void skip(std::size_t count)
    {
        while (count > 0) {
            if (m_part == m_parts.size())
                throw BrokenInput{"shared strings cut short"};
            const std::size_t step = std::min(count, m_parts[m_part].size - m_at);
            m_at += step;
            count -= step;
            if (m_at == m_parts[m_part].size && count > 0) {
                ++m_part;
                m_at = 0;
            }
        }
    }

    // The characters of one string. A record that ends inside them is followed by one that starts with
    // the width of the characters in it; one that ends right after them is followed by what comes next.
    void chars(std::size_t count, bool wide, std::vector<std::uint16_t> &units)
    {
        while (count > 0) {
            if (m_at == m_parts[m_part].size) {
                if (++m_part == m_parts.size())
                    throw BrokenInput{"shared string cut short"};
                m_at = 0;
                wide = byte() & 1;
                continue;
            }
            const Part &part = m_parts[m_part];
            const std::size_t taken = XlsBytes::takeChars(part.data + m_at, part.size - m_at, wide, count, units);
            if (taken == 0)
                throw BrokenInput{"character split between records"};
            m_at += taken * (wide ? 2 : 1);
            count -= taken;
        }
    }

  private:
    struct Part {
        const std::uint8_t *data;
        std::size_t size;
    };
    std::vector<Part> m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};

} // namespace

BiffSharedStrings::BiffSharedStrings(const std::uint8_t *data, std::size_t size, std::size_t sstBody,
                                     std::size_t sstLength)
{
    SharedStringRecords records(data, size, sstBody, sstLength);
    records.skip(4); // the number of uses
    const std::uint32_t unique = records.u32Value();
    std::vector<std::uint16_t> units;
    // Each string takes at least three bytes, so a count the records cannot hold ends at their end.
    for (std::uint32_t i = 0; i < unique; ++i) {
        const std::size_t count = records.u16Value();
        const std::uint8_t flags = records.byte();
        const std::size_t runs = flags & 0x08 ? records.u16Value() : 0;
        const std::size_t extra = flags & 0x04 ? records.u32Value() : 0;
        units.clear();
        records.chars(count, flags & 1, units);
        records.skip(4 * runs);
        records.skip(extra);
        m_texts += XlsBytes::utf8(units);
        m_ends.push_back(m_texts.size());
    }
}

std::string_view BiffSharedStrings::text(std::size_t index) const
{
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_texts).substr(begin, m_ends[index] - begin);
}
