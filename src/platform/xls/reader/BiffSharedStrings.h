#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The shared strings of an Excel 97-2003 workbook: one SST record and the CONTINUE records after it, read
// as one run of bytes, except that characters going on in a new record start with a fresh width flag
// there. A string's formatting runs and its phonetic part are passed over, wherever the records split
// them. Throws XlsBytes::BrokenInput when the records hold fewer strings than the SST says.
class BiffSharedStrings
{
  public:
    BiffSharedStrings() = default;
    BiffSharedStrings(const std::uint8_t *data, std::size_t size, std::size_t sstBody, std::size_t sstLength);

    std::size_t size() const { return m_ends.size(); }
    // The string at index (below size()), in UTF-8.
    std::string_view text(std::size_t index) const;

  private:
    // All the strings one after the other, and where each ends: a workbook has hundreds of thousands.
    std::string m_texts;
    std::vector<std::size_t> m_ends;
};
