/*
 * Converts UTF-16 code units taken from an .xls string into UTF-8, and copies string bodies stored
 * with one or two bytes per character into such units, never reading past the bytes the caller
 * says are there.
 */
#include "platform/xls/reader/FileBytes.h"

#include <algorithm>

namespace
{

// Encodes one code point in one to four bytes, chosen by its range; e.g. U+00E9 is below 0x800, so
// it becomes 0xC0 | 0xE9 >> 6 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string &out, std::uint32_t code)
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

} // namespace

std::string XlsBytes::utf8(const std::vector<std::uint16_t> &units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        // A high surrogate followed by a low one joins into one code point above U+FFFF; e.g. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
    }
    return out;
}

std::size_t XlsBytes::takeChars(const std::uint8_t *p, std::size_t available, bool wide, std::size_t wanted,
                                std::vector<std::uint16_t> &units)
{
    const std::size_t width = wide ? 2 : 1;
    // Only whole characters are taken, so an odd last byte of a wide body is left out and the
    // count returned may be below wanted.
    const std::size_t count = std::min(wanted, available / width);
    for (std::size_t i = 0; i < count; ++i)
        units.push_back(wide ? u16(p + 2 * i) : p[i]);
    return count;
}
