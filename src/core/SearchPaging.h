#pragma once

#include "core/PartRow.h"
#include "platform/base/Outcome.h"

#include <QList>
#include <QString>

// A decimal integer as the runtime library reads one: leading blanks and a sign allowed, nothing after the
// digits. Otherwise the default error "'<text>' is not a valid integer value", the text quoted as given.
Result<int> readIntegerText(const QString &text);

// The paging fields of a search form as text, and whether the move asks for a search. The moves read the
// fields the way the dealer left them: an empty field counts as "1" (and is written back as "1"); a text
// that is not a decimal integer (a trailing blank included) stops the move with the conversion error and
// changes nothing.
struct PagingFields {
    QString pageIndex;
    QString pageCount;
    bool search = false;
};
using PagingMove = Result<PagingFields> (*)(PagingFields);

// "第一页": page 1, always searched.
Result<PagingFields> pageMoveFirst(PagingFields fields);
// "上一页": one page back when the page is above 1; otherwise nothing.
Result<PagingFields> pageMovePrev(PagingFields fields);
// "下一页": one page on when the page count reaches it; otherwise nothing.
Result<PagingFields> pageMoveNext(PagingFields fields);
// "最后一页": the page count becomes the page, searched also when that page is shown already.
Result<PagingFields> pageMoveLast(PagingFields fields);
// Enter in the rows-per-page field: back to page 1 (written only when it is not "1" already), searched.
Result<PagingFields> pageMoveRowsPerPage(PagingFields fields);

// The filters of a search as the dealer left them (the sources trim them as their queries need) and the
// values of the chosen state, stock and price items (the price value is empty on a source without companies).
struct SearchFilters {
    QString partNo, partName, partNum, partUniversalNum, oeNo, partModel, partUniversalMode, brand, area, make,
        partSpec, standard;
    QString stateValue;
    QString stockNo;
    QString compNo;
};

// The texts of the page field and the rows-per-page field.
struct SearchPageTexts {
    QString pageIndex;
    QString perPageRowCount;
};
// What a search reads: an empty page field (after trimming) becomes "1", an empty rows-per-page field "50". The
// form writes them back first, so they stay even when the search stops afterwards.
SearchPageTexts filledPageTexts(SearchPageTexts texts);

// The page a search asks for. perPageText: the trimmed rows-per-page text, which the ERP statements take as
// it was typed.
struct SearchPageRequest {
    int page = 1;
    int perPage = 50;
    QString perPageText = QStringLiteral("50");
};
// Reads the filled texts, trimmed: rows per page first, then the page; a text that is not an integer stops
// with the conversion error. A page beyond the page count is asked for as typed; rows per page or a page
// below 1 are refused with a warning, since the page count and the row numbers need both from 1.
Result<SearchPageRequest> searchPageFromTexts(const SearchPageTexts &texts);

// What a form hands its source to search for.
struct SearchRequest {
    SearchFilters filters;
    SearchPageRequest page;
};

// What a search reports about the page it delivered: the page count (the total divided by the rows per page,
// rounded up), the first and last row number of the page and which page buttons are usable. "下一页" and
// "最后一页" need two pages or more, whichever page is shown; "第一页" and "上一页" need a page above 1.
struct SearchPageSummary {
    qint64 pageCount = 0;
    qint64 firstRow = 0;
    qint64 lastRow = 0;
    bool nextEnabled = false;
    bool prevEnabled = false;
    QString rowRegion() const { return QString::number(firstRow) + QStringLiteral("--") + QString::number(lastRow); }
};
// rows: the rows the page query delivered. perPage must be above 0.
SearchPageSummary searchPageReport(qint64 total, int page, int perPage, int rows);

// One page a source delivered for a request: its rows and the total of all pages.
struct SearchPageResult {
    SearchPageRequest page;
    QList<PartRowValues> rows;
    qint64 total = 0;
    SearchPageSummary summary() const { return searchPageReport(total, page.page, page.perPage, int(rows.size())); }
};
