// The upload's text of many selected parts beside its floor, and "全选" on large grids.

#include "bench/BenchCases.h"
#include "bench/BenchSupport.h"

#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "core/ProgramSettings.h"
#include "core/Session.h"
#include "platform/base/PartsTableModel.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ExcelPartsSource.h"
#include "publishing/ExcelSearchForm.h"
#include "publishing/SearchFormUploadFlow.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>

namespace
{
// Part rows as a form holds them after a search or a load; some texts need escaping in JSON.
QList<PartRowValues> benchRows(int rows)
{
    QList<PartRowValues> records;
    records.reserve(rows);
    for (int row = 1; row <= rows; ++row) {
        const QString n = QString::number(row);
        PartRowValues record = emptyPartRow();
        const auto insert = [&record](const QString &name, const QVariant &value) {
            record[partRowFieldIndex(name)] = value;
        };
        insert(QStringLiteral("RowNo"), qint64(row));
        insert(QStringLiteral("PartNo"), QString(QStringLiteral("P") + n.rightJustified(6, u'0')));
        insert(QStringLiteral("PartName"), QString(QStringLiteral("刹车片 \"前\" ") + n));
        insert(QStringLiteral("PartNum"), QString(QStringLiteral("04465-") + n));
        insert(QStringLiteral("PartUniversalNum"), QString(QStringLiteral("04465-33471/04465-33472\\") + n));
        insert(QStringLiteral("ModeName"), QStringLiteral("凯美瑞 2.0 2012款"));
        insert(QStringLiteral("PartUniversalMode"), QStringLiteral("凯美瑞/锐志\t皇冠"));
        insert(QStringLiteral("Brand"), QStringLiteral("丰田"));
        insert(QStringLiteral("Area"), QStringLiteral("广州"));
        insert(QStringLiteral("Make"), QStringLiteral("原厂"));
        insert(QStringLiteral("Standard"), QStringLiteral("国标"));
        insert(QStringLiteral("OENo"), QString(QStringLiteral("OE") + n));
        insert(QStringLiteral("PartSpec"), QStringLiteral("前轮"));
        insert(QStringLiteral("Unit"), QStringLiteral("套"));
        insert(QStringLiteral("StockAmount"), double(row % 97));
        insert(QStringLiteral("SalePrice1"), row % 500 + 0.5);
        insert(QStringLiteral("SalePrice2"), double(row % 300));
        insert(QStringLiteral("SalePrice3"), row % 200 + 0.25);
        insert(QStringLiteral("SalePrice4"), double(row % 100));
        insert(QStringLiteral("SalePrice5"), row % 50 + 0.75);
        insert(QStringLiteral("QelSyncState"), 0);
        insert(QStringLiteral("QelSyncStateDesc"), QStringLiteral("未同步"));
        records << record;
    }
    return records;
}

PriceOptions benchOptions()
{
    PriceOptions options;
    options.isOnSale = 1;
    options.platformPriceField = QStringLiteral("SalePrice1");
    options.platformPriceRate = 1.2;
    options.circlePriceField = QStringLiteral("SalePrice2");
    options.circlePriceRate = 0.95;
    return options;
}

// The rows of a sheet leave stock or prices empty here and there: every Excel item variant is written.
QList<PartRowValues> benchSheetRows(int rows)
{
    QList<PartRowValues> records = benchRows(rows);
    const int stock = partRowFieldIndex(QStringLiteral("StockAmount"));
    const int price = partRowFieldIndex(QStringLiteral("SalePrice1"));
    for (int row = 0; row < rows; ++row) {
        if (row % 11 == 0)
            records[row][stock] = QVariant();
        if (row % 13 == 0)
            records[row][price] = QVariant();
    }
    return records;
}

// The floor's writer: every byte straight into one buffer reserved up front for the whole text, texts
// escaped in place, numbers formatted into it, the option values written once.
class PlainWriter
{
  public:
    explicit PlainWriter(qsizetype room) : m_text(room, Qt::Uninitialized), m_at(m_text.data()) {}

    void raw(const char *bytes) { m_at = ::stpcpy(m_at, bytes); }
    void raw(char byte) { *m_at++ = byte; }
    // The JSON string of text, escaped as the platform expects.
    void string(const QString &text)
    {
        static const char hexDigits[] = "0123456789ABCDEF";
        *m_at++ = '"';
        for (const QChar ch : text) {
            const char16_t code = ch.unicode();
            if (code >= 32 && code < 128 && code != u'"' && code != u'\\' && code != u'/') {
                *m_at++ = char(code);
                continue;
            }
            *m_at++ = '\\';
            switch (code) {
            case u'"': *m_at++ = '"'; break;
            case u'\\': *m_at++ = '\\'; break;
            case u'/': *m_at++ = '/'; break;
            case u'\b': *m_at++ = 'b'; break;
            case u'\t': *m_at++ = 't'; break;
            case u'\n': *m_at++ = 'n'; break;
            case u'\f': *m_at++ = 'f'; break;
            case u'\r': *m_at++ = 'r'; break;
            default:
                *m_at++ = 'u';
                for (int shift = 12; shift >= 0; shift -= 4)
                    *m_at++ = hexDigits[(code >> shift) & 0xF];
            }
        }
        *m_at++ = '"';
    }
    // A number in at most 15 significant digits, quoted: for the bench's values the text the upload writes.
    void number(double value)
    {
        *m_at++ = '"';
        m_at = std::to_chars(m_at, m_at + 32, value, std::chars_format::general, 15).ptr;
        *m_at++ = '"';
    }
    QByteArray take()
    {
        m_text.truncate(m_at - m_text.constData());
        return std::move(m_text);
    }

  private:
    QByteArray m_text;
    char *m_at;
};

const std::pair<const char *, const char *> TextKeys[] = {
    {",\"partno\":", "PartNo"},     {",\"partname\":", "PartName"},
    {",\"partnum\":", "PartNum"},   {",\"partuniversalnum\":", "PartUniversalNum"},
    {",\"oeno\":", "OENo"},         {",\"partspec\":", "PartSpec"},
    {",\"modename\":", "ModeName"}, {",\"partuniversalmode\":", "PartUniversalMode"},
    {",\"brand\":", "Brand"},       {",\"area\":", "Area"},
    {",\"make\":", "Make"},         {",\"standard\":", "Standard"},
    {",\"unit\":", "Unit"},
};

// The floor of both item kinds: the bench's rows hold every text and a double or nothing in every number
// field, so their places and kinds are known up front.
QByteArray plainUploadText(const PartsTableModel &parts, const PriceOptions &options, const QString &shopNo,
                           bool sheetItems)
{
    int textPlaces[std::size(TextKeys)];
    for (size_t i = 0; i < std::size(TextKeys); ++i)
        textPlaces[i] = partRowFieldIndex(QLatin1String(TextKeys[i].second));
    const int stockPlace = partRowFieldIndex(QStringLiteral("StockAmount"));
    const int pricePlace = partRowFieldIndex(options.platformPriceField);
    const int circlePlace = partRowFieldIndex(options.circlePriceField);
    const QByteArray stockShowType = ",\"stockshowtype\":\"" + QByteArray::number(options.stockShowType) + '"';
    const QByteArray isOnSale = ",\"issaling\":\"" + QByteArray::number(options.isOnSale) + '"';
    const QByteArray platformPriceShowType =
        ",\"platpriceshowtype\":\"" + QByteArray::number(options.platformPriceShowType) + '"';
    const QByteArray circlePriceShowType =
        ",\"circlepriceshowtype\":\"" + QByteArray::number(options.circlePriceShowType) + '"';

    const QList<int> &selected = parts.checkedRows();
    PlainWriter out(qsizetype(selected.size()) * 1024 + 2);
    out.raw('[');
    bool first = true;
    for (const int index : selected) {
        const PartRowValues &row = parts.rows().at(index);
        out.raw(first ? "{\"shopno\":" : ",{\"shopno\":");
        first = false;
        out.string(shopNo);
        for (size_t i = 0; i < std::size(TextKeys); ++i) {
            out.raw(TextKeys[i].first);
            out.string(*static_cast<const QString *>(row.at(textPlaces[i]).constData()));
        }
        const QVariant &stockValue = row.at(stockPlace);
        const QVariant &priceValue = row.at(pricePlace);
        const double stock = stockValue.isNull() ? 0 : *static_cast<const double *>(stockValue.constData());
        const double price = (priceValue.isNull() ? 0 : *static_cast<const double *>(priceValue.constData())) *
                             options.platformPriceRate;
        out.raw(stockShowType.constData());
        if (!sheetItems) {
            out.raw(",\"amount\":");
            out.number(stock);
        }
        out.raw(isOnSale.constData());
        out.raw(platformPriceShowType.constData());
        if (!sheetItems) {
            out.raw(",\"price\":");
            out.number(price);
            out.raw(",\"money\":");
            out.number(price * stock);
        } else {
            const bool hasStock = !stockValue.isNull();
            const bool hasPrice = !priceValue.isNull();
            if (hasStock) {
                out.raw(",\"amount\":");
                out.number(stock);
            }
            if (hasPrice) {
                out.raw(",\"price\":");
                out.number(price);
            }
            if (hasStock && hasPrice) {
                out.raw(",\"money\":");
                out.number(price * stock);
            }
            out.raw(hasStock ? (hasPrice ? ",\"flagupdatepricetype\":\"0\"" : ",\"flagupdatepricetype\":\"2\"")
                             : (hasPrice ? ",\"flagupdatepricetype\":\"1\"" : ",\"flagupdatepricetype\":\"-1\""));
        }
        out.raw(circlePriceShowType.constData());
        out.raw(",\"circleprice\":");
        out.number(*static_cast<const double *>(row.at(circlePlace).constData()) * options.circlePriceRate);
        out.raw('}');
    }
    out.raw(']');
    return out.take();
}

// The upload's text as the bytes the request carries.
[[maybe_unused]] QByteArray asBytes(const QString &text)
{
    return text.toUtf8();
}
[[maybe_unused]] QByteArray asBytes(QByteArray text)
{
    return text;
}
// A text that stopped is none: the bench's rows hold only numbers where the items calculate.
[[maybe_unused]] QByteArray asBytes(const Result<QByteArray> &text)
{
    return text.goesOn() ? *text : QByteArray();
}

// The upload text of rows selected rows, by the upload's own routine or by the floor, for the items of the
// ERP sources or of the Excel form.
int runJson(int rows, bool plain, bool sheetItems)
{
    SearchFormUpload upload;
    upload.shopNo = QStringLiteral("S/001");
    // The Excel form brings its own items to the upload; the form keeps its work database in the program folder.
    QTemporaryDir folder;
    overrideProgramFolder(folder.path());
    Session session;
    ExcelSearchForm excelForm(session);
    if (sheetItems)
        excelForm.partsSource().adaptUpload(upload);
    // The upload reads the form's parts model, every row checked, as "全选" leaves it.
    PartsTableModel parts;
    parts.setRows(partRowFieldNames(), sheetItems ? benchSheetRows(rows) : benchRows(rows));
    QList<int> everyRow(rows);
    std::iota(everyRow.begin(), everyRow.end(), 0);
    parts.changeChecks(everyRow, {});
    const PriceOptions options = benchOptions();
    double ms = 0;
    qint64 peakKib = 0;
    QByteArray text;
    {
        Measure measure;
        if (plain)
            text = plainUploadText(parts, options, upload.shopNo, sheetItems);
        else
            text = asBytes(uploadDataText(parts, upload, options));
        measure.stop(ms, peakKib);
    }
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().left(12);
    printCaseResult(ms, peakKib, QStringLiteral("%1 %2").arg(text.size()).arg(QString::fromLatin1(digest)));
    return 0;
}
} // namespace

int runJsonProject(int rows, bool sheetItems)
{
    return runJson(rows, false, sheetItems);
}

int runJsonFloor(int rows, bool sheetItems)
{
    return runJson(rows, true, sheetItems);
}

int runSelectAll(int rows)
{
    PartsGrid grid;
    grid.setRows(partRowFieldNames(), benchRows(rows));
    double selectMs = 0, clearMs = 0;
    qint64 peakKib = 0, clearPeakKib = 0;
    {
        Measure measure;
        grid.selectAll();
        measure.stop(selectMs, peakKib);
    }
    const int selected = grid.selectedCount();
    {
        Measure measure;
        grid.clearSelection();
        measure.stop(clearMs, clearPeakKib);
    }
    if (selected != rows || grid.selectedCount() != 0) {
        std::fprintf(stderr, "select all: %d of %d rows selected\n", selected, rows);
        return 1;
    }
    printCaseResult(selectMs, peakKib, QString::number(clearMs, 'f', 3));
    return 0;
}
