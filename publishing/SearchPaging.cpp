/*
 * Paging moves over the page-index and page-count texts: each returns the fields to show and
 * whether a search should follow. Blank fields read as 1. Text that is not a whole number raises
 * an Exception through StrToInt.
 */
#include "publishing/SearchPaging.h"

#include "platform/vcl/Abort.h"

#include <QRegularExpression>

int StrToInt(const QString &text)
{
    // Leading spaces and one sign are allowed, trailing spaces are not. "12" gives 12, " -3" gives
    // -3, and "12 " throws. A value beyond int range fails toInt and throws too.
    static const QRegularExpression pattern(QStringLiteral("^ *[+-]?[0-9]+$"));
    bool ok = false;
    const int value = pattern.match(text).hasMatch() ? text.trimmed().toInt(&ok) : 0;
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

namespace
{
void DefaultToOne(QString &field)
{
    if (field.trimmed().isEmpty())
        field = QStringLiteral("1");
}
} // namespace

TPagingFields PageMoveFirst(TPagingFields fields)
{
    fields.PageIndex = QStringLiteral("1");
    fields.Search = true;
    return fields;
}

TPagingFields PageMovePrev(TPagingFields fields)
{
    DefaultToOne(fields.PageIndex);
    DefaultToOne(fields.PageCount);
    const int page = StrToInt(fields.PageIndex);
    StrToInt(fields.PageCount); // read like the page, though only the page decides
    // Example: page 1 stays on 1 with no search; page 3 becomes 2.
    fields.Search = page > 1;
    if (fields.Search)
        fields.PageIndex = QString::number(page - 1);
    return fields;
}

TPagingFields PageMoveNext(TPagingFields fields)
{
    DefaultToOne(fields.PageIndex);
    DefaultToOne(fields.PageCount);
    const int page = StrToInt(fields.PageIndex);
    const int pageCount = StrToInt(fields.PageCount);
    // Example: page 2 of 3 becomes 3; page 3 of 3 stays put without a search.
    fields.Search = pageCount >= page + 1;
    if (fields.Search)
        fields.PageIndex = QString::number(page + 1);
    return fields;
}

TPagingFields PageMoveLast(TPagingFields fields)
{
    DefaultToOne(fields.PageCount);
    fields.PageIndex = fields.PageCount;
    fields.Search = true;
    return fields;
}

TPagingFields PageMoveRowsPerPage(TPagingFields fields)
{
    if (fields.PageIndex.trimmed() != QLatin1String("1"))
        fields.PageIndex = QStringLiteral("1");
    fields.Search = true;
    return fields;
}
