#include "platform/xls/reader/BiffSharedStrings.h"

#include "platform/xls/reader/FileBytes.h"

#include <algorithm>

namespace
{

constexpr std::uint16_t RecContinue = 0x003C; // the record that goes on where the one before it ended

using XlsBytes::BrokenInput;
using XlsBytes::u16;

} // namespace

BiffSharedStrings::BiffSharedStrings(const std::uint8_t *data, std::size_t size, std::size_t sstBody,
                                     std::size_t sstLength)
{
    m_parts.push_back({data + sstBody, sstLength});
    for (std::size_t next = sstBody + sstLength;
         next + 4 <= size && u16(data + next) == RecContinue && next + 4 + u16(data + next + 2) <= size;
         next += 4 + u16(data + next + 2))
        m_parts.push_back({data + next + 4, u16(data + next + 2)});
}

std::uint32_t BiffSharedStrings::check()
{
    skip(4);
    const std::uint32_t unique = u32Value();
    for (std::uint32_t i = 0; i < unique; ++i) {
        const std::size_t count = u16Value();
        const std::uint8_t flags = byte();
        const std::size_t runs = flags & 0x08 ? u16Value() : 0;
        const std::size_t extra = flags & 0x04 ? u32Value() : 0;
        chars(count, flags & 1);
        skip(4 * runs);
        skip(extra);
    }
    return unique;
}

std::uint8_t BiffSharedStrings::byte()
{
    while (m_part < m_parts.size() && m_at == m_parts[m_part].size) {
        ++m_part;
        m_at = 0;
    }
    if (m_part == m_parts.size())
        throw BrokenInput{"shared strings cut short"};
    return m_parts[m_part].data[m_at++];
}

std::uint16_t BiffSharedStrings::u16Value()
{
    const std::uint16_t low = byte();
    return std::uint16_t(low | byte() << 8);
}

std::uint32_t BiffSharedStrings::u32Value()
{
    const std::uint32_t low = u16Value();
    return low | std::uint32_t(u16Value()) << 16;
}

void BiffSharedStrings::skip(std::size_t count)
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

void BiffSharedStrings::chars(std::size_t count, bool wide)
{
    while (count > 0) {
        if (m_at == m_parts[m_part].size) {
            if (++m_part == m_parts.size())
                throw BrokenInput{"shared string cut short"};
            m_at = 0;
            wide = byte() & 1;
            continue;
        }
        const std::size_t width = wide ? 2 : 1;
        const std::size_t step = std::min(count, (m_parts[m_part].size - m_at) / width);
        if (step == 0)
            throw BrokenInput{"character split between records"};
        m_at += step * width;
        count -= step;
    }
}
