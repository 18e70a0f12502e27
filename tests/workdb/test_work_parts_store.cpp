// What Data.db holds after part rows are appended: every column's storage class and bytes for rows of long,
// Chinese, empty and missing texts, numbers given as text, decimals and row numbers.

#include "core/OnlineErpService.h"
#include "core/PartRow.h"
#include "core/WorkDatabase.h"
#include "core/WorkPartsStore.h"
#include "platform/base/Exception.h"
#include "tests/support/CoreTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace
{
// Appends the rows to the work database of the program folder the way the Excel form does.
void appendRows(const QList<FieldValues> &rows)
{
    // Each call uses a new store that requires only PartNo, so rows without stock or price are
    // accepted. The first call creates Data.db, and later calls in the same test find the table
    // already there.
    WorkPartsStore store;
    store.setRequiredFields({QStringLiteral("PartNo")});
    QVERIFY(store.connect(false).goesOn());
    QVERIFY(store.ensureTable(workDBCreateTextExcel()).goesOn());
    QVERIFY(store.openForAppend().goesOn());
    for (const FieldValues &row : rows)
        QVERIFY(store.append(partRowOf(row)).goesOn());
}

// Each stored row as SQLite sees it: "column: storage class literal" for every column that is not NULL.
QList<QStringList> storedRows(const QString &path)
{
    // Reads through a connection of its own, named "stored", asking for typeof(column) || ' ' ||
    // quote(column) for each part row field. A real 12.5 comes back as "real 12.5", A1 as "text
    // 'A1'", and a NULL as "null NULL", which is dropped. Entries follow the order of
    // partRowFields.
    QList<QStringList> rows;
    {
        // The handle and the query live in this block, so both are gone before removeDatabase
        // below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored"));
        db.setDatabaseName(path);
        db.open();
        QStringList columns;
        for (const PartRowField &field : partRowFields())
            columns << QStringLiteral("typeof(%1) || ' ' || quote(%1)").arg(field.name);
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT %1 FROM PartsInfo ORDER BY rowid").arg(columns.join(u',')));
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < partRowFields().size(); ++i) {
                const QString stored = query.value(i).toString();
                // Skipping NULL columns keeps each expected list down to the columns that hold a
                // value.
                if (stored != QLatin1String("null NULL"))
                    row << partRowFields().at(i).name + QStringLiteral(": ") + stored;
            }
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stored"));
    return rows;
}
} // namespace

class TestWorkPartsStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_dir;
    // Data.db in the test program folder, where the store creates its file.
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.db")); }

  private slots:
    void init()
    {
        m_dir = std::make_unique<TestProgramFolder>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void storedValues_data()
    {
        QTest::addColumn<FieldValues>("row");
        QTest::addColumn<QStringList>("stored");

        // 101 characters, one more than PartNo's VARCHAR(100) allows.
        const QString longCode = QString(101, u'P');
        // Widths count characters, not bytes. PartNo keeps 100 of 101, Make (VARCHAR(4)) keeps 4
        // of 6 Chinese characters, and Unit (VARCHAR(10)) keeps 10 of 11.
        QTest::newRow("texts cut to their width")
            << FieldValues{{"PartNo", longCode}, {"Make", "原厂正品配件"}, {"Unit", QString(11, u'个')}}
            << QStringList{"PartNo: text '" + longCode.left(100) + "'", "Make: text '原厂正品'",
                           "Unit: text '" + QString(10, u'个') + "'"};
        QTest::newRow("Chinese text kept whole")
            << FieldValues{{"PartNo", "刹车片-1"}, {"PartName", "刹车片 前轮 04465-33471/1"}, {"Make", "原厂"}}
            << QStringList{"PartNo: text '刹车片-1'", "PartName: text '刹车片 前轮 04465-33471/1'",
                           "Make: text '原厂'"};
        // Texts in number fields are stored as numbers: "12" in RowNo becomes integer 12 and
        // "12.5" becomes real 12.5. "16" in SalePrice1 is stored as integer 16, because SQLite's
        // NUMERIC affinity stores a whole-valued number as an integer.
        QTest::newRow("numbers given as text")
            << FieldValues{{"RowNo", "12"},      {"PartNo", "A1"},      {"StockAmount", "12.5"},
                           {"SalePrice1", "16"}, {"SalePrice2", "0.1"}, {"SalePrice3", "-3.25"}}
            << QStringList{"RowNo: integer 12",      "PartNo: text 'A1'",    "StockAmount: real 12.5",
                           "SalePrice1: integer 16", "SalePrice2: real 0.1", "SalePrice3: real -3.25"};
        // Decimals keep six places. 16 * 1.15 comes back as 18.4, and 2.0000006 rounds up to
        // 2.000001. 1.0000004 rounds to 1 and, being whole, is stored as integer 1, as is the int
        // 7.
        QTest::newRow("decimals to six places")
            << FieldValues{{"PartNo", "A2"},          {"StockAmount", 16 * 1.15},  {"SalePrice1", 1.0000004},
                           {"SalePrice2", 2.0000006}, {"SalePrice3", 1e13 + 0.25}, {"SalePrice4", 7}}
            << QStringList{"PartNo: text 'A2'",
                           "StockAmount: real 18.4",
                           "SalePrice1: integer 1",
                           "SalePrice2: real 2.000001",
                           "SalePrice3: real 1.00000000000002499996e+13",
                           "SalePrice4: integer 7"};
        // Numbers in text columns are stored as text: 42 as '42', 12.5 as '12.5', 1e20 as '1e+20',
        // and 1 << 40 as '1099511627776'. Area is listed before Standard because entries follow
        // the field order, not the order the values were given in.
        QTest::newRow("numbers in text fields")
            << FieldValues{{"PartNo", 42}, {"PartNum", 12.5}, {"Standard", 1e20}, {"Area", qint64(1) << 40}}
            << QStringList{"PartNo: text '42'", "PartNum: text '12.5'", "Area: text '1099511627776'",
                           "Standard: text '1e+20'"};
        // An empty string stays '' in a text column. A null QString or an empty QVariant leaves
        // NULL, so PartNum, Brand and StockAmount are missing from the list. "" in SalePrice1 and
        // 0.0 in SalePrice2 are both stored as integer 0.
        QTest::newRow("empty and missing values")
            << FieldValues{{"PartNo", ""},
                           {"PartName", ""},
                           {"PartNum", QString()},
                           {"Brand", QVariant()},
                           {"StockAmount", QVariant()},
                           {"SalePrice1", ""},
                           {"SalePrice2", 0.0}}
            << QStringList{"PartNo: text ''", "PartName: text ''", "SalePrice1: integer 0", "SalePrice2: integer 0"};
        // 1 << 40 is 1099511627776, beyond 32 bits, and it stays an integer in the BIGINT column.
        QTest::newRow("row numbers") << FieldValues{{"RowNo", qint64(1) << 40}, {"PartNo", "A3"}}
                                     << QStringList{"RowNo: integer 1099511627776", "PartNo: text 'A3'"};
        QTest::newRow("row number as a count") << FieldValues{{"RowNo", 20000}, {"PartNo", "A4"}}
                                               << QStringList{"RowNo: integer 20000", "PartNo: text 'A4'"};
        // The state values are given, but the insert leaves their columns out, so only PartNo
        // appears.
        QTest::newRow("sync state never stored")
            << FieldValues{{"PartNo", "A5"}, {"QelSyncState", 2}, {"QelSyncStateDesc", "已上架"}}
            << QStringList{"PartNo: text 'A5'"};
    }

    void storedValues()
    {
        QFETCH(FieldValues, row);
        QFETCH(QStringList, stored);
        // Twice: the second row goes through the insert prepared for the first.
        appendRows({row, row});
        QCOMPARE(storedRows(dataFile()), (QList<QStringList>{stored, stored}));
    }

    // The bytes a text is stored as. The online ERP's JSON can hand over broken UTF-16 (an escape of half a
    // surrogate pair): SQLite's own conversion of it to the file's UTF-8 decides what is kept, and keeps it
    // the same from one version of the program to the next.
    void storedTextBytes_data()
    {
        // Each row pairs a text with the upper-case hex that SQLite's hex() gives for the stored
        // PartName.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("plain") << QStringLiteral("a1") << QByteArray("6131");
        QTest::newRow("Chinese") << QStringLiteral("刹车") << QByteArray("E588B9E8BDA6");
        QTest::newRow("pair of surrogates") << QString::fromUcs4(U"x\U0001F697") << QByteArray("78F09F9A97");
        QTest::newRow("high surrogate inside")
            << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("bc") << QByteArray("61F09081A263");
        QTest::newRow("high surrogate at the end") << QStringLiteral("a") + QChar(0xD83D) << QByteArray("61EDA0BD");
        QTest::newRow("low surrogate alone")
            << QStringLiteral("a") + QChar(0xDE00) + QStringLiteral("b") << QByteArray("61F29081A2");
        QTest::newRow("control and NUL") << QStringLiteral("a") + QChar(0) + QChar(1) + QStringLiteral("b")
                                         << QByteArray("61000162");
    }
    void storedTextBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, hex);
        // Two rows again, so both the first insert and the reused one are checked.
        appendRows(
            {FieldValues{{"PartNo", "A1"}, {"PartName", text}}, FieldValues{{"PartNo", "A2"}, {"PartName", text}}});
        QStringList stored;
        {
            // hex(PartName) gives the file's bytes, read through a connection named "bytes" that
            // is removed once the block ends.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bytes"));
            db.setDatabaseName(dataFile());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT hex(PartName) FROM PartsInfo ORDER BY rowid")));
            while (query.next())
                stored << query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bytes"));
        // The expected hex is turned into a Latin-1 QString so it can be compared with the text
        // the query returned.
        QCOMPARE(stored, (QStringList{QString::fromLatin1(hex), QString::fromLatin1(hex)}));
    }

    // Make keeps four characters. 0.1 + 0.2, which is 0.30000000000000004 as a double, becomes the
    // text "0.3". "7" becomes a qint64 for RowNo, while "2" becomes an int for QelSyncState. The
    // int 3 in StockAmount becomes the double 3.0.
    void convertedValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("converted");
        QTest::newRow("text within its width") << "Make" << QVariant("原厂") << QVariant("原厂");
        QTest::newRow("text beyond its width") << "Make" << QVariant("原厂正品配件") << QVariant("原厂正品");
        QTest::newRow("number in a text field") << "PartNum" << QVariant(0.1 + 0.2) << QVariant("0.3");
        QTest::newRow("missing text") << "PartName" << QVariant() << QVariant();
        QTest::newRow("row number as text") << "RowNo" << QVariant("7") << QVariant(qint64(7));
        QTest::newRow("state as text") << "QelSyncState" << QVariant("2") << QVariant(2);
        QTest::newRow("decimal as text") << "SalePrice1" << QVariant("12.5") << QVariant(12.5);
        QTest::newRow("decimal rounded") << "SalePrice1" << QVariant(16 * 1.15) << QVariant(18.4);
        QTest::newRow("decimal of an integer") << "StockAmount" << QVariant(3) << QVariant(3.0);
        QTest::newRow("missing decimal") << "StockAmount" << QVariant() << QVariant();
    }

    // The value the grid shows and the file stores, of the field's own type.
    void convertedValue()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QVariant, converted);
        const QVariant actual = partFieldValue(partRowFields().at(partRowFieldIndex(field)), value);
        // The type is compared on its own because QVariant equality compares numbers by value, so
        // int 3 and double 3.0 would pass the next line alone.
        QCOMPARE(actual.typeId(), converted.typeId());
        QCOMPARE(actual, converted);
    }

    void refusedRow_data()
    {
        QTest::addColumn<FieldValues>("row");
        QTest::addColumn<QString>("error");
        // The first three rows each lack one field the store requires. The last row is complete
        // but repeats A1, which is already in the file, so it breaks the UNIQUE constraint.
        QTest::newRow("no part code") << FieldValues{{"StockAmount", 1}, {"SalePrice1", 2}}
                                      << "Field 'PartNo' must have a value";
        QTest::newRow("no stock") << FieldValues{{"PartNo", "B1"}, {"SalePrice1", 2}}
                                  << "Field 'StockAmount' must have a value";
        QTest::newRow("no price") << FieldValues{{"PartNo", "B1"}, {"StockAmount", 1}}
                                  << "Field 'SalePrice1' must have a value";
        QTest::newRow("refused by the file") << FieldValues{{"PartNo", "A1"}, {"StockAmount", 1}, {"SalePrice1", 2}}
                                             << "UNIQUE constraint failed: PartsInfo.PartNo Unable to fetch row";
    }

    // A refused row is said with its reason and leaves nothing in the file; the rows around it go in.
    void refusedRow()
    {
        QFETCH(FieldValues, row);
        QFETCH(QString, error);
        {
            // A table of the part row's columns that takes a part code once.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("create"));
            db.setDatabaseName(dataFile());
            QVERIFY(db.open());
            QString create = workDBCreateTextOnline();
            create.replace(QStringLiteral("[PartNo] VARCHAR(100)"), QStringLiteral("[PartNo] VARCHAR(100) UNIQUE"));
            QVERIFY(QSqlQuery(db).exec(create));
        }
        // The table is made here first, with a UNIQUE part code, and then this connection is
        // removed. ensureTable below finds the table and keeps it.
        QSqlDatabase::removeDatabase(QStringLiteral("create"));
        WorkPartsStore store; // an online page: stock and price are required too
        QVERIFY(store.connect(false).goesOn());
        QVERIFY(store.ensureTable(workDBCreateTextOnline()).goesOn());
        QVERIFY(store.openForAppend().goesOn());
        const FieldValues valid{{"PartNo", "A1"}, {"StockAmount", 1}, {"SalePrice1", 2}};
        // A1 goes in first, so the duplicate row below is refused by the file.
        QVERIFY(store.append(partRowOf(valid)).goesOn());
        // An expected failure: the default error box with the reason, not a silent stop.
        QCOMPARE(store.append(partRowOf(row)).outcome(), Outcome::defaultError(error));
        // The row after the refused one still goes in, so a refusal does not end appending.
        QVERIFY(store.append(partRowOf({{"PartNo", "A2"}, {"StockAmount", 1}, {"SalePrice1", 2}})).goesOn());
        const QList<QStringList> stored = storedRows(dataFile());
        // Two rows, A1 and A2: the refused row left nothing. RowNo is NULL in every row, so the
        // first entry of a stored row is its PartNo.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).value(0), QStringLiteral("PartNo: text 'A2'"));
    }

    void onlinePartRow_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<FieldValues>("row"); // the fields that are not missing
        // The JSON keys are lower case, and the prices sit inside partsInfoExpandPrice. saleprice3
        // given as "" stays missing, and make is cut to four characters. "3" and "1" become qint64
        // 3 and int 1, and "12.5" becomes 12.5.
        QTest::newRow("values of every kind")
            << QByteArray(R"({"rowno":"3","partno":"P1","make":"原厂正品配件","stockamount":"12.5",)"
                          R"("partsInfoExpandPrice":{"saleprice1":16.1,"saleprice3":""},"qelsyncstate":"1",)"
                          R"("qelsyncstatedesc":"未上架"})")
            << FieldValues{{"RowNo", qint64(3)},          {"PartNo", "P1"},     {"Make", "原厂正品"},
                           {"StockAmount", 12.5},         {"SalePrice1", 16.1}, {"QelSyncState", 1},
                           {"QelSyncStateDesc", "未上架"}};
        // The JSON number 12 in the text field PartNo becomes "12", and 0 in StockAmount becomes
        // the double 0.0.
        QTest::newRow("number as a text value")
            << QByteArray(R"({"partno":12,"stockamount":0})") << FieldValues{{"PartNo", "12"}, {"StockAmount", 0.0}};
    }

    // Texts missing from a part are empty texts; numbers missing from it stay missing.
    void onlinePartRow()
    {
        QFETCH(QByteArray, part);
        QFETCH(FieldValues, row);
        const Result<PartRowValues> converted = partRowOfOnlinePart(QJsonDocument::fromJson(part).object());
        QVERIFY(converted.goesOn());
        const PartRowValues &values = *converted;
        for (int i = 0; i < partRowFields().size(); ++i) {
            const PartRowField &field = partRowFields().at(i);
            // Each field starts as a missing value converts: an empty text for a text field and
            // null for any other. It then takes the value listed for it, if any.
            QVariant expected = field.type == PartRowType::Text ? QVariant(QStringLiteral("")) : QVariant();
            for (const auto &[name, value] : row)
                if (name == field.name)
                    expected = value;
            // Nullness is checked apart from the value, so a text field must come back as an empty
            // string, not null.
            QCOMPARE(values.at(i).isNull(), expected.isNull());
            QCOMPARE(values.at(i), expected);
        }
    }

    // A value that does not convert stops the row with the default error naming its text; of several, the
    // first in the order of the fields.
    void onlinePartRowRefusesNoNumber_data()
    {
        QTest::addColumn<QJsonObject>("part");
        QTest::addColumn<QString>("message");
        QTest::newRow("stock amount") << QJsonObject{{"stockamount", "12,x"}}
                                      << "'12,x' is not a valid floating point value";
        QTest::newRow("a price") << QJsonObject{{"partsInfoExpandPrice", QJsonObject{{"saleprice2", "abc"}}}}
                                 << "'abc' is not a valid floating point value";
        // Both stockamount and rowno fail. RowNo comes before StockAmount among the fields, so its
        // "1 " is the one named, and the trailing space alone is enough to refuse it.
        QTest::newRow("row number before stock")
            << QJsonObject{{"stockamount", "x"}, {"rowno", "1 "}} << "'1 ' is not a valid integer value";
        // saleprice5's "-" is named rather than the state's "2a", because the prices come before
        // the state.
        QTest::newRow("price before state")
            << QJsonObject{{"qelsyncstate", "2a"}, {"partsInfoExpandPrice", QJsonObject{{"saleprice5", "-"}}}}
            << "'-' is not a valid floating point value";
        QTest::newRow("state") << QJsonObject{{"qelsyncstate", "2a"}} << "'2a' is not a valid integer value";
    }
    void onlinePartRowRefusesNoNumber()
    {
        QFETCH(QJsonObject, part);
        QFETCH(QString, message);
        // The whole outcome is compared, kind and text together.
        QCOMPARE(partRowOfOnlinePart(part).outcome(), Outcome::defaultError(message));
    }
};

QTEST_GUILESS_MAIN(TestWorkPartsStore)
#include "test_work_parts_store.moc"
