#pragma once

#include <QString>

// The paging fields of a search form as text, and whether the move asks for a search. The moves read the
// fields the way the dealer left them: an empty field counts as "1" (and is written back as "1"); a text
// that is not a decimal integer raises Exception and changes nothing.
struct PagingFields {
    QString pageIndex;
    QString pageCount;
    bool search = false;
};

// "第一页": page 1, always searched.
PagingFields pageMoveFirst(PagingFields fields);
// "上一页": one page back when the page is above 1; otherwise nothing.
PagingFields pageMovePrev(PagingFields fields);
// "下一页": one page on when the page count reaches it; otherwise nothing.
PagingFields pageMoveNext(PagingFields fields);
// "最后一页": the page count becomes the page, searched also when that page is shown already.
PagingFields pageMoveLast(PagingFields fields);
// Enter in the rows-per-page field: back to page 1 (written only when it is not "1" already), searched.
PagingFields pageMoveRowsPerPage(PagingFields fields);

// A decimal integer as the runtime library reads one: leading blanks and a sign allowed, nothing after the
// digits. Raises Exception "'<text>' is not a valid integer value" otherwise.
int integerFromText(const QString &text);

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
