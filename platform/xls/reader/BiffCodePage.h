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
    ~BiffCodePage() { Close(); }

    // What the workbook declares; without a CODEPAGE record Excel's Western one holds.
    void Declare(std::uint16_t number);

    // False when the code page is none the machine knows: then the texts are left to the library.
    bool Decode(const std::uint8_t *p, std::size_t size, std::string &out);

  private:
    bool Open();
    void Close();

    static inline const iconv_t Failed = reinterpret_cast<iconv_t>(-1);
    static inline const iconv_t Unopened = nullptr;
    std::uint16_t m_number = 1252;
    iconv_t m_converter = Unopened;
};
