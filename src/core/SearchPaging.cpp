#include "core/SearchPaging.h"

#include "platform/base/Abort.h"

#include <QRegularExpression>

int integerFromText(const QString &text)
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
void defaultToOne(QString &field)
{
    if (field.trimmed().isEmpty())
        field = QStringLiteral("1");
}
} // namespace

PagingFields pageMoveFirst(PagingFields fields)
{
    fields.pageIndex = QStringLiteral("1");
    fields.search = true;
    return fields;
}

PagingFields pageMovePrev(PagingFields fields)
{
    defaultToOne(fields.pageIndex);
    defaultToOne(fields.pageCount);
    const int page = integerFromText(fields.pageIndex);
    integerFromText(fields.pageCount); // read like the page, though only the page decides
    fields.search = page > 1;
    if (fields.search)
        fields.pageIndex = QString::number(page - 1);
    return fields;
}

PagingFields pageMoveNext(PagingFields fields)
{
    defaultToOne(fields.pageIndex);
    defaultToOne(fields.pageCount);
    const int page = integerFromText(fields.pageIndex);
    const int pageCount = integerFromText(fields.pageCount);
    fields.search = pageCount >= page + 1;
    if (fields.search)
        fields.pageIndex = QString::number(page + 1);
    return fields;
}

PagingFields pageMoveLast(PagingFields fields)
{
    defaultToOne(fields.pageCount);
    fields.pageIndex = fields.pageCount;
    fields.search = true;
    return fields;
}

PagingFields pageMoveRowsPerPage(PagingFields fields)
{
    if (fields.pageIndex.trimmed() != QLatin1String("1"))
        fields.pageIndex = QStringLiteral("1");
    fields.search = true;
    return fields;
}

SearchPageSummary searchPageReport(qint64 total, int page, int perPage, int rows)
{
    SearchPageSummary report;
    report.pageCount = (total + perPage - 1) / perPage;
    const qint64 offset = qint64(page - 1) * perPage;
    report.firstRow = offset + 1;
    report.lastRow = rows < perPage ? offset + rows : qint64(page) * perPage;
    report.nextEnabled = report.pageCount >= 2;
    report.prevEnabled = page >= 2;
    return report;
}
