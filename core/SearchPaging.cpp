/*
 * Turns the paging buttons of a search form into new paging fields and reports on a finished
 * search. Each move takes the fields by value and returns them with the page to ask for and
 * whether a search should run. A failed parse throws and leaves the caller's fields untouched.
 */
#include "core/SearchPaging.h"

#include "platform/base/Abort.h"

#include <QRegularExpression>

// The pattern allows only leading blanks, a sign and digits, so '12 ' and '1.5' throw. A value too
// large for int makes toInt fail and throws too; ' -3' gives -3.
int StrToInt(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^ *[+-]?[0-9]+$"));
    bool ok = false;
    const int value = pattern.match(text).hasMatch() ? text.trimmed().toInt(&ok) : 0;
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

namespace
{
// A blank or whitespace-only field counts as page 1.
void DefaultToOne(QString &field)
{
    if (field.trimmed().isEmpty())
        field = QStringLiteral("1");
}
} // namespace

PagingFields PageMoveFirst(PagingFields fields)
{
    fields.PageIndex = QStringLiteral("1");
    fields.Search = true;
    return fields;
}

PagingFields PageMovePrev(PagingFields fields)
{
    DefaultToOne(fields.PageIndex);
    DefaultToOne(fields.PageCount);
    const int page = StrToInt(fields.PageIndex);
    StrToInt(fields.PageCount); // read like the page, though only the page decides
    // Page '3' becomes '2'; page '1' stays as it is and Search turns false.
    fields.Search = page > 1;
    if (fields.Search)
        fields.PageIndex = QString::number(page - 1);
    return fields;
}

PagingFields PageMoveNext(PagingFields fields)
{
    DefaultToOne(fields.PageIndex);
    DefaultToOne(fields.PageCount);
    const int page = StrToInt(fields.PageIndex);
    const int pageCount = StrToInt(fields.PageCount);
    // Page 2 of 3 moves to 3; page 3 of 3, or any page past the count, stays with Search false.
    fields.Search = pageCount >= page + 1;
    if (fields.Search)
        fields.PageIndex = QString::number(page + 1);
    return fields;
}

PagingFields PageMoveLast(PagingFields fields)
{
    DefaultToOne(fields.PageCount);
    fields.PageIndex = fields.PageCount;
    fields.Search = true;
    return fields;
}

PagingFields PageMoveRowsPerPage(PagingFields fields)
{
    if (fields.PageIndex.trimmed() != QLatin1String("1"))
        fields.PageIndex = QStringLiteral("1");
    fields.Search = true;
    return fields;
}

SearchPageSummary SearchPageReport(qint64 total, int page, int perPage, int rows)
{
    SearchPageSummary report;
    // Rounds up: 25 rows at 10 per page give 3 pages.
    report.PageCount = (total + perPage - 1) / perPage;
    const qint64 offset = qint64(page - 1) * perPage;
    report.FirstRow = offset + 1;
    // Page 3 of 25 rows at 10 per page, with 5 rows, shows rows 21 to 25.
    report.LastRow = rows < perPage ? offset + rows : qint64(page) * perPage;
    report.NextEnabled = report.PageCount >= 2;
    report.PrevEnabled = page >= 2;
    return report;
}
