#pragma once

#include "platform/xls/reader/BiffWorkbook.h"

#include <cstddef>
#include <cstdint>

// A whole .xls file as the reader program reads it: the workbook stream taken out of its compound document
// (or the file itself, for a bare workbook stream as some programs save it), then walked.
struct XlsFileReading {
    int refusal = 0;       // a failure code of XlsAnswer.h when the file holds no workbook to walk, else 0
    BiffWorkbook workbook; // the walk's verdict and cells
};

XlsFileReading readXlsFile(const std::uint8_t *data, std::size_t size);
