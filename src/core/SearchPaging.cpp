/*
 * Reads and moves the paging fields of search forms as text. Every move takes the fields by value
 * and returns them changed, or returns the outcome of readIntegerText, so the caller's copy stays
 * untouched. The search flag tells the form whether to query. searchPageFromTexts turns the filled
 * page texts into the request a source runs. searchPageReport derives the page count, row range
 * and button states from the total that source reports.
 */
#include "core/SearchPaging.h"

#include <QRegularExpression>

Result<int> readIntegerText(const QString &text)
{
    // Leading blanks only: " 12" and "-3" pass, while "12 " and "" do not; the matched text is
    // trimmed before conversion.
    static const QRegularExpression pattern(QStringLiteral("^ *[+-]?[0-9]+$"));
    bool ok = false;
    // A match too large for int, such as "9999999999", leaves ok false and gives the same error.
    const int value = pattern.match(text).hasMatch() ? text.trimmed().toInt(&ok) : 0;
    if (!ok)
        return Outcome::defaultError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

namespace
{
void defaultTo(QString &field, const QString &text)
{
    // A blank-only field counts as empty and is replaced whole.
    if (field.trimmed().isEmpty())
        field = text;
}
} // namespace

Result<PagingFields> pageMoveFirst(PagingFields fields)
{
    fields.pageIndex = QStringLiteral("1");
    fields.search = true;
    return fields;
}

namespace
{
struct PageAndCount {
    int page;
    int pageCount;
};
// Fills both fields with "1" where empty, then reads the page and the page count, in that order.
Result<PageAndCount> readPageAndCount(PagingFields &fields)
{
    defaultTo(fields.pageIndex, QStringLiteral("1"));
    defaultTo(fields.pageCount, QStringLiteral("1"));
    const Result<int> page = readIntegerText(fields.pageIndex);
    if (!page.goesOn())
        return page.outcome();
    const Result<int> pageCount = readIntegerText(fields.pageCount);
    if (!pageCount.goesOn())
        return pageCount.outcome();
    return PageAndCount{*page, *pageCount};
}
} // namespace

Result<PagingFields> pageMovePrev(PagingFields fields)
{
    // The page count is read like the page, though only the page decides.
    const Result<PageAndCount> read = readPageAndCount(fields);
    if (!read.goesOn())
        return read.outcome();
    // Page 1 or below sets search false; only the defaults written by readPageAndCount remain.
    fields.search = read->page > 1;
    if (fields.search)
        fields.pageIndex = QString::number(read->page - 1);
    return fields;
}

Result<PagingFields> pageMoveNext(PagingFields fields)
{
    const Result<PageAndCount> read = readPageAndCount(fields);
    if (!read.goesOn())
        return read.outcome();
    // Example: page 3 of 3 gives 3 >= 4, false, so there is no search; page 2 of 3 moves to "3".
    fields.search = read->pageCount >= read->page + 1;
    if (fields.search)
        fields.pageIndex = QString::number(read->page + 1);
    return fields;
}

Result<PagingFields> pageMoveLast(PagingFields fields)
{
    defaultTo(fields.pageCount, QStringLiteral("1"));
    // The count text is copied unparsed, so no conversion error can stop this move.
    fields.pageIndex = fields.pageCount;
    fields.search = true;
    return fields;
}

Result<PagingFields> pageMoveRowsPerPage(PagingFields fields)
{
    if (fields.pageIndex.trimmed() != QLatin1String("1"))
        fields.pageIndex = QStringLiteral("1");
    fields.search = true;
    return fields;
}

SearchPageTexts filledPageTexts(SearchPageTexts texts)
{
    defaultTo(texts.pageIndex, QStringLiteral("1"));
    defaultTo(texts.perPageRowCount, QStringLiteral("50"));
    return texts;
}

Result<SearchPageRequest> searchPageFromTexts(const SearchPageTexts &texts)
{
    const SearchPageTexts filled = filledPageTexts(texts);
    SearchPageRequest request;
    request.perPageText = filled.perPageRowCount.trimmed();
    const Result<int> perPage = readIntegerText(request.perPageText);
    if (!perPage.goesOn())
        return perPage.outcome();
    const Result<int> page = readIntegerText(filled.pageIndex.trimmed());
    if (!page.goesOn())
        return page.outcome();
    request.perPage = *perPage;
    request.page = *page;
    // Checked only after both texts have converted, so a conversion error comes before these
    // warnings.
    if (request.perPage < 1)
        return Outcome::message(QStringLiteral("每页条数必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
    if (request.page < 1)
        return Outcome::message(QStringLiteral("页码必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
    return request;
}

SearchPageSummary searchPageReport(qint64 total, int page, int perPage, int rows)
{
    SearchPageSummary report;
    // Example: a total of 101 with perPage 50 gives (101 + 49) / 50 = 3 pages; a total of 0 gives
    // 0.
    report.pageCount = (total + perPage - 1) / perPage;
    const qint64 offset = qint64(page - 1) * perPage;
    report.firstRow = offset + 1;
    // A short page ends at offset + rows: page 3 with 1 row gives 101--101. A full page ends at
    // page * perPage.
    report.lastRow = rows < perPage ? offset + rows : qint64(page) * perPage;
    report.nextEnabled = report.pageCount >= 2;
    report.prevEnabled = page >= 2;
    return report;
}
