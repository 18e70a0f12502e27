#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The byte strings of an Excel 5.0/95 workbook, in the code page its CODEPAGE record names. Each string is
// converted on its own and the converter emptied after it: the Vietnamese one holds back a letter in case
// a tone mark follows, and would otherwise hand it out with the next string.
class BiffCodePage
{
  public:
    BiffCodePage() = default;
    BiffCodePage(const BiffCodePage &) = delete;
    BiffCodePage &operator=(const BiffCodePage &) = delete;
    ~BiffCodePage() { close(); }

    // What the workbook declares; without a CODEPAGE record Excel's Western one holds.
    void declare(std::uint16_t number);

    // False when the code page is none the machine has a converter for.
    bool decode(const std::uint8_t *p, std::size_t size, std::string &out);

  private:
    bool open();
    void close();

    static inline const iconv_t failed = reinterpret_cast<iconv_t>(-1);
    static inline const iconv_t unopened = nullptr;
    std::uint16_t m_number = 1252;
    iconv_t m_converter = unopened;
};
