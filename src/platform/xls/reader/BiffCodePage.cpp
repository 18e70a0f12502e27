/*
 * Converts BIFF text in a declared code page to UTF-8 through iconv. The converter opens on the
 * first decode and is reused until the next declare or close.
 */
#include "platform/xls/reader/BiffCodePage.h"

#include <cerrno>
#include <cstdio>

void BiffCodePage::declare(std::uint16_t number)
{
    // The old page's converter is released; the new one opens on the next decode.
    close();
    m_number = number;
}

bool BiffCodePage::decode(const std::uint8_t *p, std::size_t size, std::string &out)
{
    if (!open())
        return false;
    out.clear();
    // Resets the shift state so nothing from an earlier call carries over.
    iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    char *in = reinterpret_cast<char *>(const_cast<std::uint8_t *>(p));
    std::size_t inLeft = size;
    char buffer[1024];
    while (inLeft > 0) {
        char *at = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(m_converter, &in, &inLeft, &at, &room);
        out.append(buffer, std::size_t(at - buffer));
        // E2BIG only means the buffer is full, and the loop drains it and goes on. Any other error
        // skips one byte and writes a marker in its place.
        if (done == std::size_t(-1) && errno != E2BIG) {
            // A byte the code page has no character for: shown as such, the rest still read.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *at = buffer;
    std::size_t room = sizeof buffer;
    // A call with no input flushes the output that iconv still holds.
    iconv(m_converter, nullptr, nullptr, &at, &room); // the character held back, if any
    out.append(buffer, std::size_t(at - buffer));
    return true;
}

bool BiffCodePage::open()
{
    // A failed open is remembered and not retried until declare or close resets it.
    if (m_converter != unopened)
        return m_converter != failed;
    char name[16];
    // Numbers outside these cases map directly, so 936 opens "CP936".
    if (m_number == 367)
        std::snprintf(name, sizeof name, "ASCII");
    else if (m_number == 10000 || m_number == 32768)
        std::snprintf(name, sizeof name, "MACINTOSH");
    else
        std::snprintf(name, sizeof name, "CP%u", m_number == 32769 ? 1252u : unsigned(m_number));
    m_converter = iconv_open("UTF-8", name);
    return m_converter != failed;
}

void BiffCodePage::close()
{
    if (m_converter != unopened && m_converter != failed)
        iconv_close(m_converter);
    m_converter = unopened;
}
