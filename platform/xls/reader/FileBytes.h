#pragma once

#include <cstdint>
#include <string>

// Reading the little-endian numbers of an .xls file, and the way a parser gives up on a damaged one.
namespace XlsBytes
{

inline std::uint16_t U16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

inline std::uint32_t U32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Thrown where the file contradicts itself; caught at the parser's entry and turned into a verdict.
struct TBroken {
    std::string Reason;
};

} // namespace XlsBytes
