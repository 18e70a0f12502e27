// The upload text of a large selection, byte for byte: the "data" field the platform gets for 50,000 parts
// of every kind of value (texts that need escaping, characters beyond the basic plane and broken ones, empty
// and missing values, numbers from tiny to huge), all of them and some picked out of order, under several sets of
// upload options, for the ERP sources' item and the Excel form's item. The texts are compared by their digests with
// those kept in golden/upload-text.txt; VANTREL_WRITE_GOLDEN=1 writes that file anew from this build.

#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ExcelPartsSource.h"
#include "publishing/ExcelSearchForm.h"
#include "publishing/SearchFormUploadFlow.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QTest>

#include <iterator>

namespace
{
constexpr int PartCount = 50000;
constexpr int PickedCount = 500;
const QString GoldenFile = QStringLiteral(VANTREL_GOLDEN_DIR "/upload-text.txt");

// A fixed sequence of pseudo-random numbers: the same rows on every machine.
class Sequence
{
  public:
    quint32 next(quint32 bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % bound;
    }

  private:
    quint32 m_state = 20261213u;
};

// Pieces the texts are made of: plain and Chinese text, every character JSON escapes, controls, a character
// beyond the basic plane (a surrogate pair), lone surrogates of both kinds and the last characters of the plane.
QString textPiece(Sequence &sequence)
{
    static const QString pieces[] = {
        QStringLiteral("刹车片"),
        QStringLiteral("04465-33471"),
        QStringLiteral("\"前\""),
        QStringLiteral("a/b\\c"),
        QStringLiteral("\t\n\r\b\f"),
        QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F) + QChar(0x80),
        QStringLiteral("é ü"),
        QString::fromUcs4(U"\U0001F697"),
        QString(QChar(0xD83D)) + QStringLiteral("x"),
        QString(QChar(0xDE00)),
        QString(QChar(0xFFFD)) + QChar(0xFFFF),
        QStringLiteral("O'Brien"),
        QStringLiteral("  "),
        QStringLiteral("<&>"),
        QStringLiteral("0"),
        QStringLiteral("凯美瑞 2.0 2012款"),
    };
    return pieces[sequence.next(std::size(pieces))];
}

QVariant textValue(Sequence &sequence, int row)
{
    switch (sequence.next(10)) {
    case 0: return QVariant();
    case 1: return QStringLiteral("");
    case 2: return QString::number(row);
    default: {
        QString text;
        for (quint32 count = sequence.next(3) + 1; count > 0; --count)
            text += textPiece(sequence);
        return text;
    }
    }
}

QVariant numberValue(Sequence &sequence, int row)
{
    static const double numbers[] = {0,    1,         12,    12.5,  -3.25,         0.1,       0.000001,
                                     1e-7, 999999.99, 2.675, 1.005, 123456.789012, 1e14,      12345678901.5,
                                     -0.5, 0.3,       1e15,  -1e16, 3e20,          99999.125, 7.000001};
    switch (sequence.next(8)) {
    case 0: return QVariant();
    case 1: return double(row % 997) + (row % 7) / 8.0;
    default: return numbers[sequence.next(std::size(numbers))];
    }
}

// The part rows as the grid holds them after a search or a load.
QList<PartRowValues> goldenRows()
{
    Sequence sequence;
    QList<PartRowValues> rows;
    rows.reserve(PartCount);
    for (int row = 1; row <= PartCount; ++row) {
        PartRowValues values = emptyPartRow();
        for (int field = 0; field < partRowFields().size(); ++field) {
            switch (partRowFields().at(field).type) {
            case PartRowType::Text: values[field] = textValue(sequence, row); break;
            case PartRowType::Decimal: values[field] = numberValue(sequence, row); break;
            case PartRowType::Int64: values[field] = row; break;
            case PartRowType::Int32: values[field] = int(sequence.next(4)); break;
            }
        }
        // Most part codes are plain, as they are in a dealer's sheet.
        if (sequence.next(4) != 0)
            values[partRowFieldIndex(QStringLiteral("PartNo"))] =
                QString(QStringLiteral("P") + QString::number(row).rightJustified(6, u'0'));
        rows << convertedPartRow(values);
    }
    return rows;
}

struct OptionSet {
    const char *name;
    PriceOptions options;
};

QList<OptionSet> optionSets()
{
    PriceOptions shown;
    shown.isOnSale = 1;
    shown.platformPriceField = QStringLiteral("SalePrice1");
    shown.platformPriceRate = 1.2;
    shown.circlePriceField = QStringLiteral("SalePrice2");
    shown.circlePriceRate = 0.95;

    PriceOptions hidden;
    hidden.platformPriceShowType = 1;
    hidden.circlePriceShowType = 1;
    hidden.stockShowType = 1;

    PriceOptions odd;
    odd.platformPriceField = QStringLiteral("SalePrice5");
    odd.platformPriceRate = 1.0 / 3.0;
    odd.circlePriceField = QStringLiteral("SalePrice3");
    odd.circlePriceRate = 100;

    PriceOptions circleOnly;
    circleOnly.isOnSale = 1;
    circleOnly.platformPriceShowType = 1;
    circleOnly.circlePriceField = QStringLiteral("SalePrice4");
    circleOnly.circlePriceRate = 1.05;
    return {{"shown", shown}, {"hidden", hidden}, {"odd", odd}, {"circle-only", circleOnly}};
}

// "<kind> <selection> <options> <length> <sha256 of the UTF-8 text>" for every kind, selection and option set.
QStringList digestLines()
{
    PartsGrid grid;
    grid.setRows(partRowFieldNames(), goldenRows());

    SearchFormUpload erp;
    erp.shopNo = QStringLiteral("S/001 \"店\"");
    SearchFormUpload excel = erp;
    // The Excel form connects its work database when it is made: a folder of its own.
    const TestProgramFolder folder;
    ExcelSearchForm excelForm(testSession());
    excelForm.partsSource().adaptUpload(excel);

    QStringList lines;
    const auto addDigests = [&](const char *selection) {
        for (const auto &[kind, upload] : {std::pair{"erp", &erp}, std::pair{"excel", &excel}}) {
            for (const OptionSet &set : optionSets()) {
                const QByteArray text = uploadDataText(*grid.partsModel(), *upload, set.options).value();
                lines << QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(QLatin1String(kind), QLatin1String(selection), QLatin1String(set.name))
                             .arg(text.size())
                             .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
            }
        }
    };
    grid.selectAll();
    addDigests("all");
    // Out of the grid's order: rows picked one by one in steps of a number prime to the count.
    grid.clearSelection();
    for (qint64 step = 0; step < PickedCount; ++step)
        grid.selectRow(int(step * 7919 % PartCount));
    addDigests("picked");
    return lines;
}
} // namespace

class TestUploadGolden : public QObject
{
    Q_OBJECT

  private slots:
    void uploadTextIsUnchanged() { compareWithGoldenFile(digestLines(), GoldenFile); }
};

VANTREL_TEST_MAIN(TestUploadGolden)
#include "test_upload_golden.moc"
