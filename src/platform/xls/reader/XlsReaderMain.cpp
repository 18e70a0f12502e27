// VantrelXlsReader FILE: reads an .xls workbook and writes its cells to standard output (XlsAnswer.h).
//
// A workbook often comes from someone else, and the spreadsheet library reads past its buffers, allocates
// gigabytes or loops forever on damaged files. So the file is parsed here, in a short-lived process of its
// own with a memory and a processor-time limit, and the program only reads this process's answer: a crash
// or a limit here is an unreadable file there, never a crash of the program.
//
// The file is read once. Its records are walked, and the library is given only a copy of the one workbook
// stream the walk approved (WorkbookCopy.h), after the process has dropped the rights a parser does not
// need (ReaderSandbox.h).

#include "platform/xls/reader/BiffWorkbook.h"
#include "platform/xls/reader/ReaderSandbox.h"
#include "platform/xls/reader/WorkbookCopy.h"
#include "platform/xls/reader/XlsAnswer.h"

#include <freexl.h>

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
constexpr std::uint32_t MaxRows = 65536;
constexpr unsigned MaxColumns = 256;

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
    void u16(std::uint16_t value) { raw(&value, sizeof value); }
    void u32(std::uint32_t value) { raw(&value, sizeof value); }
    void writeText(std::string_view text)
    {
        u32(std::uint32_t(text.size()));
        m_buffer += text;
        if (m_buffer.size() > 65536)
            flush();
    }
    void number(std::uint32_t row, std::uint16_t col, double value)
    {
        byte(XlsAnswer::Number);
        u32(row);
        u16(col);
        raw(&value, sizeof value);
    }
    void textCell(std::uint32_t row, std::uint16_t col, std::string_view text)
    {
        byte(XlsAnswer::Text);
        u32(row);
        u16(col);
        writeText(text);
    }
    // Ends the answer and the process; nothing the library would do on closing can spoil the answer.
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
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size() || std::fflush(stdout) != 0)
            _exit(1); // the program stopped listening
        m_buffer.clear();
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

void sendCell(ReaderAnswer &answer, std::uint32_t row, std::uint16_t col, const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: answer.number(row, col, cell.value.int_value); break;
    case FREEXL_CELL_DOUBLE: answer.number(row, col, cell.value.double_value); break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        answer.textCell(row, col, cell.value.text_value ? std::string_view(cell.value.text_value) : std::string_view());
        break;
    default: break;
    }
}

// The walk's reading of the library's sheet at index: found by its place when both count the same sheets
// (skip then tells a chart, macro sheet or module, which is no sheet of cells), else by its name.
const BiffSheet *findWalkedSheet(const BiffWorkbook &walked, const std::string &name, unsigned index,
                                 unsigned sheetCount, bool &skip)
{
    skip = false;
    if (walked.listedSheets == sheetCount) {
        for (const BiffSheet &sheet : walked.sheets)
            if (sheet.place == index)
                return &sheet;
        skip = true;
        return nullptr;
    }
    for (const BiffSheet &sheet : walked.sheets)
        if (sheet.name == name)
            return &sheet;
    return nullptr;
}

// Tests set this to a path the reader must fail to create: it then tries every call the filter forbids and
// says on standard error what happened, after the filter is in place. It adds nothing the filter allows.
constexpr const char *ProbeVariable = "VANTREL_XLS_READER_PROBE";

// Reads and walks the file, and leaves the library's copy of the approved stream in a file in memory;
// returns its descriptor. Every failure is the answer.
int approvedCopy(ReaderAnswer &answer, const char *fileName, BiffWorkbook &walked)
{
    std::vector<std::uint8_t> stream;
    {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(fileName, bytes))
            answer.finish(XlsAnswer::Failed, XlsAnswer::UnreadableFile);
        ApprovedWorkbook approved = approveXlsFile(bytes.data(), bytes.size());
        walked = std::move(approved.walked);
        stream = std::move(approved.stream);
        if (walked.verdict == BiffVerdict::Broken)
            answer.finish(XlsAnswer::Failed, XlsAnswer::BrokenFile);
        if (walked.verdict == BiffVerdict::Protected)
            answer.finish(XlsAnswer::Protected);
        if (walked.verdict == BiffVerdict::TooOld)
            answer.finish(XlsAnswer::Failed, XlsAnswer::TooOldFile);
        if (approved.refusal != 0)
            answer.finish(XlsAnswer::Failed, approved.refusal);
    }
    if (!fitForLibrary(stream))
        answer.finish(XlsAnswer::Failed, XlsAnswer::BrokenFile);
    const int copy = memoryFile(canonicalCompound(stream));
    if (copy < 0)
        answer.finish(XlsAnswer::Failed, XlsAnswer::UnreadableFile);
    return copy;
}

} // namespace

int main(int argc, char **argv)
{
    limitThisProcess();
    ReaderAnswer answer;
    if (argc != 2)
        answer.finish(XlsAnswer::Failed, XlsAnswer::UnreadableFile);

    BiffWorkbook walked;
    int copy = -1;
    try {
        copy = approvedCopy(answer, argv[1], walked);
    } catch (const std::bad_alloc &) {
        answer.finish(XlsAnswer::Failed, XlsAnswer::BrokenFile); // larger than the memory limit allows
    }
    const char *probePath = std::getenv(ProbeVariable);
    const int spareFd = probePath ? dup(STDOUT_FILENO) : -1;
#ifndef VANTREL_XLS_ASAN
    // The sanitizer's runtime needs far more than a parser does; its build runs without the filter.
    if (!dropRights())
        answer.finish(XlsAnswer::Failed, XlsAnswer::UnreadableFile);
#endif
    if (probePath)
        std::fprintf(stderr, "%s\n", tryForbiddenCalls(spareFd, probePath).c_str());

    const std::string copyName = "/proc/self/fd/" + std::to_string(copy);
    const void *handle = nullptr;
    const int opened = freexl_open(copyName.c_str(), &handle);
    if (opened != FREEXL_OK)
        answer.finish(XlsAnswer::Failed, opened);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        answer.finish(XlsAnswer::Protected);
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        answer.finish(XlsAnswer::Failed, FREEXL_BIFF_WORKBOOK_NOT_FOUND);

    for (unsigned int index = 0; index < sheetCount; ++index) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        const char *libraryName = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(index), &libraryName) != FREEXL_OK ||
            !libraryName)
            libraryName = "";
        bool skip = false;
        const BiffSheet *walkedSheet = findWalkedSheet(walked, libraryName, index, sheetCount, skip);
        if (skip)
            continue;
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            answer.finish(XlsAnswer::Failed, FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
        // Every cell of the claimed size is asked for, so a size no .xls can have is refused before.
        if (rows > MaxRows || columns > MaxColumns)
            answer.finish(XlsAnswer::Failed, XlsAnswer::BrokenFile);
        // The walk reads the names of every code page whole.
        const std::string sheetName = walkedSheet && !walkedSheet->name.empty() ? walkedSheet->name : libraryName;
        answer.byte(XlsAnswer::Sheet);
        answer.writeText(sheetName);
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short col = 0; col < columns; ++col) {
                FreeXL_CellValue cell;
                const int read = freexl_get_cell_value(handle, row, col, &cell);
                if (read != FREEXL_OK)
                    answer.finish(XlsAnswer::Failed, read);
                sendCell(answer, row, col, cell);
            }
        }
        // Sent after the library's cells, so they take the place of the library's reading of the same cell.
        if (walkedSheet) {
            for (const BiffCell &cell : walkedSheet->cells) {
                if (cell.isNumber)
                    answer.number(cell.row, cell.col, cell.number);
                else
                    answer.textCell(cell.row, cell.col, cell.text);
            }
        }
    }
    answer.finish(XlsAnswer::End);
}
