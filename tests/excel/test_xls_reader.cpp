// The .xls reader: each kind of cell as the text a dealer sees, the used range of a sheet, and the errors
// of files that cannot be read.

#include "XlsFixture.h"

#include "platform/vcl/Abort.h"
#include "platform/xls/XlsReader.h"

#include <QTemporaryDir>
#include <QTest>

class TTestXlsReader : public QObject
{
    Q_OBJECT

  private slots:
    // Runs before every test function and makes the shared temporary directory current, so the
    // relative names written and read below ("cells.xls", "range.xls") land there; a failed check
    // here fails the test that follows.
    void init()
    {
        QVERIFY(FDir.isValid());
        QVERIFY(QDir::setCurrent(FDir.path()));
    }

    // In each cell spec a leading mark chooses the kind of cell and is absent from the expected
    // text: "#12" reads "12", "@2024-03-05" reads "2024-03-05", and "'#007" reads "#007", a text
    // that only looks like a number.
    void cellText_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exists");

        const QChar point = QLatin1Char('.');
        QTest::newRow("integer") << "#12" << point << "12" << true;
        QTest::newRow("integral double") << "#12.0" << point << "12" << true;
        QTest::newRow("decimal") << "#12.5" << point << "12.5" << true;
        QTest::newRow("shortest decimal") << "#0.1" << point << "0.1" << true;
        QTest::newRow("negative") << "#-3" << point << "-3" << true;
        QTest::newRow("many digits") << "#1234567.891" << point << "1234567.891" << true;
        QTest::newRow("large integer") << "#12345678901" << point << "12345678901" << true;
        QTest::newRow("regional separator") << "#12.5" << QChar(u',') << "12,5" << true;
        QTest::newRow("chinese text") << "配件编码" << point << "配件编码" << true;
        QTest::newRow("text kept untrimmed") << " OE号 " << point << " OE号 " << true;
        QTest::newRow("number as text") << "'#007" << point << "#007" << true;
        QTest::newRow("date") << "@2024-03-05" << point << "2024-03-05" << true;
        // A formula gives no text and counts as no cell at all.
        QTest::newRow("formula reads empty") << "=1+2" << point << "" << false;
    }
    // Each row writes one row of one sheet, A1 "A" and B1 the cell under test, so (0, 1) is row 0,
    // column 1; checking A1 as "A" confirms that row comes before column.
    void cellText()
    {
        QFETCH(QString, cell);
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(bool, exists);

        QVERIFY(WriteXls(QStringLiteral("cells.xls"), {{{QStringLiteral("A"), cell}}}));
        TXlsReader reader;
        reader.FileName = QStringLiteral("cells.xls");
        // Only the number rows depend on the separator: 12.5 reads "12,5" with a comma.
        reader.DecimalSeparator = separator;
        reader.Read();
        const TXlsSheet &sheet = reader.Sheet(0);
        QCOMPARE(sheet.AsString(0, 1), text);
        QCOMPARE(sheet.CellExists(0, 1), exists);
        QCOMPARE(sheet.AsString(0, 0), QStringLiteral("A"));
    }

    void usedRange_data()
    {
        QTest::addColumn<TSheetSpec>("sheet");
        QTest::addColumn<QList<int>>("range"); // first row, last row, first column, last column

        // In the second row, rows 0 and 1 are empty and row 2 holds columns 1 and 3, so the range
        // is rows 2 to 3 and columns 1 to 3.
        QTest::newRow("from A1") << TSheetSpec{{"a", "b"}, {"c"}} << QList<int>{0, 1, 0, 1};
        QTest::newRow("rows and a column empty before it")
            << TSheetSpec{{}, {}, {"", "配件编码", "", "库存"}, {"", "P1"}} << QList<int>{2, 3, 1, 3};
        QTest::newRow("empty rows inside") << TSheetSpec{{"a"}, {}, {}, {"#1"}} << QList<int>{0, 3, 0, 0};
    }
    void usedRange()
    {
        QFETCH(TSheetSpec, sheet);
        QFETCH(QList<int>, range);

        // A second sheet is always written so that reading sheet 1 shows that sheets keep their
        // order.
        QVERIFY(WriteXls(QStringLiteral("range.xls"), {sheet, {{"second sheet"}}}));
        TXlsReader reader;
        reader.FileName = QStringLiteral("range.xls");
        reader.Read();
        QCOMPARE(reader.SheetCount(), 2);
        const TXlsSheet &first = reader.Sheet(0);
        QCOMPARE((QList<int>{first.FirstRow(), first.LastRow(), first.FirstCol(), first.LastCol()}), range);
        QVERIFY(!first.IsEmpty());
        // The row just past the last row, in the first column, must not exist.
        QVERIFY(!first.CellExists(range.at(1) + 1, range.at(2)));
        // A negative row reads as an empty text instead of throwing.
        QCOMPARE(first.AsString(-1, 0), QString());
        QCOMPARE(reader.Sheet(1).AsString(0, 0), QStringLiteral("second sheet"));
    }

    void emptySheet()
    {
        QVERIFY(WriteXls(QStringLiteral("empty.xls"), {TSheetSpec{}}));
        TXlsReader reader;
        reader.FileName = QStringLiteral("empty.xls");
        reader.Read();
        QVERIFY(reader.Sheet(0).IsEmpty());
        // With no cells the last row lies before the first, so a loop from first to last row runs
        // zero times.
        QVERIFY(reader.Sheet(0).LastRow() < reader.Sheet(0).FirstRow());
    }

    void errors_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content"); // written first when not empty
        // Matched by prefix only, so text after it in the message is allowed.
        QTest::addColumn<QString>("message");

        QTest::newRow("missing file") << "missing.xls" << QByteArray() << "找不到Excel文件：missing.xls";
        QTest::newRow("text file") << "notes.xls" << QByteArray("配件编码,配件名称\nP1,刹车片\n")
                                   << "无法读取Excel文件“notes.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏";
        QTest::newRow("zip (xlsx) file")
            << "book.xls" << QByteArray("PK\x03\x04 not really a workbook")
            << "无法读取Excel文件“book.xls”：它不是Excel 97-2003工作簿（.xls），或文件已损坏";
        QTest::newRow("no name") << "" << QByteArray() << "没有指定要读取的Excel文件。";
    }
    void errors()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);

        // The "missing file" and "no name" rows write nothing, so their files are absent.
        if (!content.isEmpty()) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TXlsReader reader;
        reader.FileName = fileName;
        try {
            reader.Read();
            // Reached only when Read returns instead of throwing.
            QFAIL("the read succeeded");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
        }
        // A failed read leaves no sheets, and asking for sheet 0 then throws.
        QCOMPARE(reader.SheetCount(), 0);
        QVERIFY_THROWS_EXCEPTION(Exception, reader.Sheet(0));
    }

  private:
    // One directory for the whole object: every test function writes into it, so a file of the
    // same name replaces the earlier one.
    QTemporaryDir FDir;
};

QTEST_MAIN(TTestXlsReader)
#include "test_xls_reader.moc"
