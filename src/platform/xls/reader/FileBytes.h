#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reading the little-endian numbers and the UTF-16 texts of an .xls file, and the way a parser gives up on a
// damaged one.
namespace XlsBytes
{

inline std::uint16_t u16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

inline std::uint32_t u32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The number of a packed (RK) cell: 30 bits of an integer or of a double's high half, divided by 100 when
// its lowest bit says so.
inline double rkNumber(std::uint32_t rk)
{
    double value;
    if (rk & 2) {
        value = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8(const std::vector<std::uint16_t> &units);

// Appends up to wanted characters of a string body to units: one byte each (the low half of UTF-16) or two.
// Returns how many there were room for in available bytes.
std::size_t takeChars(const std::uint8_t *p, std::size_t available, bool wide, std::size_t wanted,
                      std::vector<std::uint16_t> &units);

// Thrown where the file contradicts itself; caught at the parser's entry and turned into a verdict.
struct BrokenInput {
    std::string reason;
};

} // namespace XlsBytes
