// VantrelXlsReader FILE: reads an .xls workbook and writes its cells to standard output (XlsAnswer.h).
//
// A workbook often comes from someone else, and a damaged or crafted one is the input a parser gets wrong.
// So the file is parsed here, in a short-lived process of its own with a memory and a processor-time limit,
// and the program only reads this process's answer: a crash or a limit here is an unreadable file there,
// never a crash of the program.
//
// The file is read into memory first; then the process drops the rights a parser does not need
// (ReaderSandbox.h), and only then are its bytes parsed (XlsFile.h).

#include "platform/xls/reader/BiffWorkbook.h"
#include "platform/xls/reader/ReaderSandbox.h"
#include "platform/xls/reader/XlsAnswer.h"
#include "platform/xls/reader/XlsFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_XLS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_XLS_ASAN 1
#endif
#endif

#ifdef VANTREL_XLS_ASAN
// The sanitizer reserves terabytes of address space, so an address-space limit would stop it from
// starting; its own limits take that limit's place.
extern "C" const char *__asan_default_options()
{
    return "hard_rss_limit_mb=1024:max_allocation_size_mb=1024:allocator_may_return_null=1:detect_leaks=0";
}
#endif

namespace
{

constexpr rlim_t MemoryLimit = rlim_t(1) << 30;
constexpr rlim_t ProcessorSeconds = 60; // the program kills the reader much sooner; this is for an orphan

void limitThisProcess()
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit cpu{ProcessorSeconds, ProcessorSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef VANTREL_XLS_ASAN
    const rlimit memory{MemoryLimit, MemoryLimit};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

class ReaderAnswer
{
  public:
    void byte(char value) { m_buffer += value; }
    void u32(std::uint32_t value) { raw(&value, sizeof value); }
    void writeText(std::string_view text)
    {
        u32(std::uint32_t(text.size()));
        m_buffer += text;
        if (m_buffer.size() > 65536)
            flush();
    }
    // Cells packed as the answer carries them (BiffCells), written as they are.
    void cells(const std::string &packed)
    {
        flush();
        write(packed.data(), packed.size());
    }
    // Ends the answer and the process.
    [[noreturn]] void finish(char last, int code = 0)
    {
        byte(last);
        if (last == XlsAnswer::Failed)
            u32(std::uint32_t(code));
        flush();
        _exit(0);
    }

  private:
    void raw(const void *data, std::size_t size) { m_buffer.append(static_cast<const char *>(data), size); }
    void flush()
    {
        write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    static void write(const char *data, std::size_t size)
    {
        if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0)
            _exit(1); // the program stopped listening
    }
    std::string m_buffer;
};

bool readWholeFile(const char *name, std::vector<std::uint8_t> &bytes)
{
    std::FILE *file = std::fopen(name, "rb");
    if (!file)
        return false;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Tests set this to a path the reader must fail to create: it then tries every call the filter forbids and
// says on standard error what happened, after the filter is in place. It adds nothing the filter allows.
constexpr const char *ProbeVariable = "VANTREL_XLS_READER_PROBE";

} // namespace

int main(int argc, char **argv)
{
    limitThisProcess();
    ReaderAnswer answer;
    if (argc != 2)
        answer.finish(XlsAnswer::Failed, XlsAnswer::UnreadableFile);

    XlsFileReading reading;
    try {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(argv[1], bytes))
            answer.finish(XlsAnswer::Failed, XlsAnswer::UnreadableFile);
        const char *probePath = std::getenv(ProbeVariable);
        const int spareFd = probePath ? dup(STDOUT_FILENO) : -1;
#ifndef VANTREL_XLS_ASAN
        // The sanitizer's runtime needs far more than a parser does; its build runs without the filter.
        if (!dropRights())
            answer.finish(XlsAnswer::Failed, XlsAnswer::UnreadableFile);
#endif
        if (probePath)
            std::fprintf(stderr, "%s\n", tryForbiddenCalls(spareFd, probePath).c_str());
        reading = readXlsFile(bytes.data(), bytes.size());
    } catch (const std::bad_alloc &) {
        answer.finish(XlsAnswer::Failed, XlsAnswer::BrokenFile); // larger than the memory limit allows
    }
    if (reading.refusal != 0)
        answer.finish(XlsAnswer::Failed, reading.refusal);
    const BiffWorkbook &book = reading.workbook;
    switch (book.verdict) {
    case BiffVerdict::Readable: break;
    case BiffVerdict::Broken: answer.finish(XlsAnswer::Failed, XlsAnswer::BrokenFile);
    case BiffVerdict::Protected: answer.finish(XlsAnswer::Protected);
    case BiffVerdict::TooOld: answer.finish(XlsAnswer::Failed, XlsAnswer::TooOldFile);
    case BiffVerdict::UnknownCodePage: answer.finish(XlsAnswer::Failed, XlsAnswer::UnknownCodePage);
    case BiffVerdict::NoWorkbook: answer.finish(XlsAnswer::Failed, XlsAnswer::NoWorkbook);
    }
    for (const BiffSheet &sheet : book.sheets) {
        answer.byte(XlsAnswer::Sheet);
        answer.writeText(sheet.name);
        answer.cells(book.cells(sheet).packed());
    }
    answer.finish(XlsAnswer::End);
}
