#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The shared strings: one SST record and the CONTINUE records after it, read as one run of bytes, except
// that characters going on in a new record start with a fresh width flag there.
class BiffSharedStrings
{
  public:
    BiffSharedStrings(const std::uint8_t *data, std::size_t size, std::size_t sstBody, std::size_t sstLength);

    // The number of strings, after every one of them was found whole.
    std::uint32_t Check();

  private:
    struct Part {
        const std::uint8_t *Data;
        std::size_t Size;
    };

    std::uint8_t Byte();
    std::uint16_t U16Value();
    std::uint32_t U32Value();
    void Skip(std::size_t count);
    void Chars(std::size_t count, bool wide);

    std::vector<Part> m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};
