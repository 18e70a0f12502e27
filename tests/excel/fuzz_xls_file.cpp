// libFuzzer target for the part of the .xls reader program that parses a file's bytes: the compound
// document and the workbook's records. Built with -DVANTREL_FUZZ=ON and clang; run it as
//   fuzz_xls_file -max_total_time=900 CORPUS_DIR
// with a few real workbooks (write_xls.py --formula-results writes one) in CORPUS_DIR.

#include "platform/xls/reader/WorkbookCopy.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const TBiffWorkbook book = ApproveXlsFile(data, size).Walked;
    // What the program is later given must hold together, whatever the bytes were.
    if (book.Verdict != TBiffVerdict::Readable && !book.Sheets.empty())
        std::abort();
    for (const TBiffSheet &sheet : book.Sheets)
        for (const TBiffCell &cell : sheet.Cells)
            if (cell.Col > 255 || cell.Row > 65535)
                std::abort();
    return 0;
}
