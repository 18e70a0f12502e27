/*
 * Converts a workbook's byte strings from its declared code page to UTF-8 with iconv. The
 * converter is opened on the first Decode and reopened after each Declare.
 */
#include "platform/xls/reader/BiffCodePage.h"

#include <cerrno>
#include <cstdio>

void BiffCodePage::Declare(std::uint16_t number)
{
    Close();
    FNumber = number;
}

bool BiffCodePage::Decode(const std::uint8_t *p, std::size_t size, std::string &out)
{
    if (!Open())
        return false;
    out.clear();
    iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
    char *in = reinterpret_cast<char *>(const_cast<std::uint8_t *>(p));
    std::size_t inLeft = size;
    char buffer[1024];
    while (inLeft > 0) {
        char *at = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(FConverter, &in, &inLeft, &at, &room);
        out.append(buffer, std::size_t(at - buffer));
        // E2BIG only means the buffer is full, and the loop drains it again; any other error skips
        // one input byte, appends the replacement bytes and resets the converter state.
        if (done == std::size_t(-1) && errno != E2BIG) {
            // A byte the code page has no character for: shown as such, the rest still read.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *at = buffer;
    std::size_t room = sizeof buffer;
    iconv(FConverter, nullptr, nullptr, &at, &room); // the character held back, if any
    out.append(buffer, std::size_t(at - buffer));
    return true;
}

bool BiffCodePage::Open()
{
    if (FConverter != Unopened)
        return FConverter != Failed;
    char name[16];
    // A few numbers get fixed converter names and 32769 is read as 1252; any other number n
    // becomes CPn, so 1251 opens CP1251.
    if (FNumber == 367)
        std::snprintf(name, sizeof name, "ASCII");
    else if (FNumber == 10000 || FNumber == 32768)
        std::snprintf(name, sizeof name, "MACINTOSH");
    else
        std::snprintf(name, sizeof name, "CP%u", FNumber == 32769 ? 1252u : unsigned(FNumber));
    FConverter = iconv_open("UTF-8", name);
    // A failed open is kept as Failed, so Decode returns false at once until Declare closes it and
    // allows a fresh try.
    return FConverter != Failed;
}

void BiffCodePage::Close()
{
    if (FConverter != Unopened && FConverter != Failed)
        iconv_close(FConverter);
    FConverter = Unopened;
}
