// The upload's text of many selected parts beside its floor, and "全选" on large grids.

#include "bench/BenchCases.h"
#include "bench/BenchSupport.h"

#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/SearchFormUploadFlow.h"

#include <QCryptographicHash>

#include <charconv>
#include <cstdio>

namespace
{
// Part rows as the grid holds them after a search or a load; some texts need escaping in JSON.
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

UploadOptions benchOptions()
{
    UploadOptions options;
    options.isOnSale = 1;
    options.platformPriceField = QStringLiteral("SalePrice1");
    options.platformPriceRate = 1.2;
    options.circlePriceField = QStringLiteral("SalePrice2");
    options.circlePriceRate = 0.95;
    return options;
}

// The JSON string of text, escaped as the platform expects, appended plainly.
void putString(QString &out, const QString &text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    out += u'"';
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code >= 32 && code < 128 && code != u'"' && code != u'\\' && code != u'/') {
            out += ch;
            continue;
        }
        switch (code) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'/': out += QLatin1String("\\/"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default: {
            const char16_t escape[] = {u'\\',
                                       u'u',
                                       char16_t(hexDigits[(code >> 12) & 0xF]),
                                       char16_t(hexDigits[(code >> 8) & 0xF]),
                                       char16_t(hexDigits[(code >> 4) & 0xF]),
                                       char16_t(hexDigits[code & 0xF])};
            out += QStringView(escape, 6);
        }
        }
    }
    out += u'"';
}

void putPair(QString &out, QLatin1String key, const QString &value)
{
    out += key;
    putString(out, value);
}

const std::pair<QLatin1String, QString> TextKeys[] = {
    {QLatin1String(",\"partno\":"), QStringLiteral("PartNo")},
    {QLatin1String(",\"partname\":"), QStringLiteral("PartName")},
    {QLatin1String(",\"partnum\":"), QStringLiteral("PartNum")},
    {QLatin1String(",\"partuniversalnum\":"), QStringLiteral("PartUniversalNum")},
    {QLatin1String(",\"oeno\":"), QStringLiteral("OENo")},
    {QLatin1String(",\"partspec\":"), QStringLiteral("PartSpec")},
    {QLatin1String(",\"modename\":"), QStringLiteral("ModeName")},
    {QLatin1String(",\"partuniversalmode\":"), QStringLiteral("PartUniversalMode")},
    {QLatin1String(",\"brand\":"), QStringLiteral("Brand")},
    {QLatin1String(",\"area\":"), QStringLiteral("Area")},
    {QLatin1String(",\"make\":"), QStringLiteral("Make")},
    {QLatin1String(",\"standard\":"), QStringLiteral("Standard")},
    {QLatin1String(",\"unit\":"), QStringLiteral("Unit")},
};

// A number in at most 15 significant digits written straight into out, quoted: for the bench's values the
// same text the upload writes.
void putNumber(QString &out, QLatin1String key, double value)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    out += key;
    out += u'"';
    out += QLatin1String(digits, end.ptr);
    out += u'"';
}

// The floor: every selected row's item written straight into one buffer reserved up front, texts escaped
// in place and numbers formatted into it, the option values written once.
QString plainUploadText(const PartsGrid &grid, const UploadOptions &options, const QString &shopNoText)
{
    const QString shopNo = jsonStringText(shopNoText);
    const QString stockShowType = jsonStringText(QString::number(options.stockShowType));
    const QString isOnSale = jsonStringText(QString::number(options.isOnSale));
    const QString platformPriceShowType = jsonStringText(QString::number(options.platformPriceShowType));
    const QString circlePriceShowType = jsonStringText(QString::number(options.circlePriceShowType));
    const QString stockKey = QStringLiteral("StockAmount");
    QString out;
    out.reserve(qsizetype(grid.selectedCount()) * 640 + 2);
    out += u'[';
    bool first = true;
    for (const int index : grid.selectedRows()) {
        const PartRowValues &row = grid.rows().at(index);
        const double stock = partRowFieldValue(row, stockKey).toDouble();
        const double platformPrice =
            partRowFieldValue(row, options.platformPriceField).toDouble() * options.platformPriceRate;
        out += first ? QLatin1String("{\"shopno\":") : QLatin1String(",{\"shopno\":");
        first = false;
        out += shopNo;
        for (const auto &[key, field] : TextKeys)
            putPair(out, key, rowText(row, field));
        out += QLatin1String(",\"stockshowtype\":") + stockShowType;
        putNumber(out, QLatin1String(",\"amount\":"), stock);
        out += QLatin1String(",\"issaling\":") + isOnSale;
        out += QLatin1String(",\"platpriceshowtype\":") + platformPriceShowType;
        putNumber(out, QLatin1String(",\"price\":"), platformPrice);
        putNumber(out, QLatin1String(",\"money\":"), platformPrice * stock);
        out += QLatin1String(",\"circlepriceshowtype\":") + circlePriceShowType;
        putNumber(out, QLatin1String(",\"circleprice\":"),
                  partRowFieldValue(row, options.circlePriceField).toDouble() * options.circlePriceRate);
        out += u'}';
    }
    out += u']';
    return out;
}
} // namespace

namespace
{
// The upload text of rows selected rows, by the upload's own routine or by the floor.
int runJson(int rows, bool plain)
{
    SearchFormUpload upload;
    upload.shopNo = QStringLiteral("S/001");
    PartsGrid grid;
    grid.setRows(partRowFieldNames(), benchRows(rows));
    grid.selectAll();
    const UploadOptions options = benchOptions();
    double ms = 0;
    qint64 peakKib = 0;
    QString text;
    {
        Measure measure;
        text = plain ? plainUploadText(grid, options, upload.shopNo) : uploadDataText(&grid, upload, options);
        measure.stop(ms, peakKib);
    }
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(12);
    printCaseResult(ms, peakKib, QStringLiteral("%1 %2").arg(text.size()).arg(QString::fromLatin1(digest)));
    return 0;
}
} // namespace

int runJsonProject(int rows)
{
    return runJson(rows, false);
}

int runJsonFloor(int rows)
{
    return runJson(rows, true);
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
