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
    std::uint32_t check();

  private:
    struct Part {
        const std::uint8_t *data;
        std::size_t size;
    };

    std::uint8_t byte();
    std::uint16_t u16Value();
    std::uint32_t u32Value();
    void skip(std::size_t count);
    void chars(std::size_t count, bool wide);

    std::vector<Part> m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};
