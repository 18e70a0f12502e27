// What the ERP search hands the grid and the source lists, read through the ERP stand-in: each value the
// driver gives is converted by its part-row field's type and width (decimals to six places, text cut to the
// field's width, nulls kept apart from empty text), so the grid shows and the upload sends the same values
// whatever type the database's column has.

#include "core/ErpProfiles.h"
#include "core/PartRow.h"
#include "platform/base/Exception.h"
#include "platform/db/DbConnection.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpFormQueries.h"
#include "publishing/RateEdits.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// A page statement of one row that gives every part-row field: a RowNo and a PartNo, nulls elsewhere, and
// expression for the field under test.
QString pageStatement(const QString &field, const QString &expression)
{
    // Builds the columns in partRowFields() order. Each alias is a part-row field name, and the
    // search reads fields back by name: a page without PartNo fails with "Field 'PartNo' not
    // found". Any field that is not the one under test, RowNo or PartNo is selected as null.
    QStringList columns;
    for (const PartRowField &rowField : partRowFields()) {
        QString value = QStringLiteral("null");
        // The field under test is checked first, so when it is RowNo or PartNo the expression
        // replaces their fixed value. With the empty field that searchTotal and searchFailures
        // pass, the row keeps just RowNo 1, PartNo 'P1' and nulls.
        if (rowField.name == field)
            value = expression;
        else if (rowField.name == QLatin1String("RowNo"))
            value = QStringLiteral("1");
        else if (rowField.name == QLatin1String("PartNo"))
            value = QStringLiteral("'P1'");
        columns << value + QStringLiteral(" as ") + rowField.name;
    }
    return QStringLiteral("select ") + columns.join(QStringLiteral(", "));
}

// Shows the type name beside the text, e.g. "double(18.4)", so a failing row tells a wrong type
// from a wrong value.
QString describe(const QVariant &value)
{
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.metaType().name()), value.toString());
}
} // namespace

// Every test function, and every data row, gets its own temporary directory, fixture and
// connection from init().
class TestErpValues : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ErpFixture> m_erp;
    std::unique_ptr<DbConnection> m_connection;

  private slots:
    void initTestCase() { useErpStandIn(); }
    // A fresh Wexel fixture per run keeps rows inserted by one test, such as the companies in
    // sourceListTexts, out of the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_erp = std::make_unique<ErpFixture>(ErpProduct::Wexel, m_dir->path());
        m_connection = std::make_unique<DbConnection>();
        m_connection->connectionSettings = m_erp->connectionSettings();
    }
    // Frees in reverse order of creation: the connection before the fixture whose settings it
    // uses, and the fixture before the directory holding its files.
    void cleanup()
    {
        m_connection.reset();
        m_erp.reset();
        m_dir.reset();
    }

    void searchRowValue_data();
    void searchRowValue();
    void searchTotal_data();
    void searchTotal();
    void searchFailures();
    void sourceListTexts();
    void listChoice_data();
    void listChoice();
};

// Each row names a part-row field, the SQL expression selected for it, and the exact QVariant the
// search must give for that field.
void TestErpValues::searchRowValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected"); // type and value; an invalid one for a null

    // Whatever the driver makes of the product, the value must compare equal to the double 18.4
    // once kept to six places.
    QTest::newRow("decimal product kept to six places") << "SalePrice1"
                                                        << "16 * 1.15" << QVariant(18.4);
    // The seventh place, 7, rounds the sixth up: 0.1234567 becomes 0.123457.
    QTest::newRow("decimal of seven places rounded") << "SalePrice2"
                                                     << "0.1234567" << QVariant(0.123457);
    // Both a decimal literal and an integer column must arrive as a double 12.0, never as an int.
    QTest::newRow("decimal 12.000000") << "StockAmount"
                                       << "12.000000" << QVariant(12.0);
    QTest::newRow("decimal from an integer column") << "StockAmount"
                                                    << "12" << QVariant(12.0);
    // A text column holding '7.50' is converted to the double 7.5.
    QTest::newRow("decimal from text") << "SalePrice3"
                                       << "'7.50'" << QVariant(7.5);
    // The expected value is the unrounded literal, so a value this large must come through as the
    // plain double.
    QTest::newRow("decimal too large to round") << "SalePrice4"
                                                << "1234567890123.4567" << QVariant(1234567890123.4567);
    // A null decimal must stay an invalid QVariant, not 0.0.
    QTest::newRow("decimal null") << "SalePrice5"
                                  << "null" << QVariant();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so RowNo must be read as a
    // 64-bit integer without passing through double.
    QTest::newRow("row number beyond 32 bits") << "RowNo"
                                               << "9007199254740993" << QVariant(qlonglong(9007199254740993LL));
    QTest::newRow("state") << "QelSyncState"
                           << "2" << QVariant(2);
    // A null state stays invalid rather than becoming 0.
    QTest::newRow("state null") << "QelSyncState"
                                << "null" << QVariant();
    // Trailing blanks in text are kept, not trimmed.
    QTest::newRow("text with trailing blanks") << "PartName"
                                               << "'刹车片  '" << QVariant(QStringLiteral("刹车片  "));
    // The five-character text must come back as its first four characters.
    QTest::newRow("Chinese text cut to the width") << "Make"
                                                   << "'原厂正品件'" << QVariant(QStringLiteral("原厂正品"));
    QTest::newRow("decimal number as text") << "PartNum"
                                            << "12.5" << QVariant(QStringLiteral("12.5"));
    // In binary floating point 0.1 * 3 is 0.30000000000000004. The text field must still read
    // "0.3".
    QTest::newRow("binary fraction as text") << "OENo"
                                             << "0.1 * 3" << QVariant(QStringLiteral("0.3"));
    QTest::newRow("integer as text") << "PartSpec"
                                     << "123" << QVariant(QStringLiteral("123"));
    // The expected QVariant holds a QString and is valid, so the typeId check tells empty text
    // apart from the invalid variant that stands for null.
    QTest::newRow("empty text is no null") << "Unit"
                                           << "''" << QVariant(QString());
    QTest::newRow("text null") << "Brand"
                               << "null" << QVariant();
}

void TestErpValues::searchRowValue()
{
    QFETCH(QString, field);
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    // The search takes a page statement and a count statement as a pair; the count here always
    // gives 1.
    const ErpSearchRows result =
        valueOf(runErpSearch(*m_connection, {pageStatement(field, expression), QStringLiteral("select 1 as Total")}));
    QCOMPARE(result.rows.size(), 1);
    const PartRowValues &row = result.rows.first();
    // The row holds one value per part-row field, not only the two that are set.
    QCOMPARE(row.size(), partRowFields().size());
    const QVariant actual = partRowFieldValue(row, field);
    // The type and null checks stand beside ==, which on its own can treat numbers of different
    // types as equal, for example int 12 and double 12.0.
    QVERIFY2(actual.typeId() == expected.typeId() && actual.isNull() == expected.isNull() && actual == expected,
             qPrintable(describe(actual) + QStringLiteral(" instead of ") + describe(expected)));
    // The fields around it keep their own types.
    QCOMPARE(partRowFieldValue(row, QStringLiteral("PartNo")), QVariant(QStringLiteral("P1")));
    // RowNo must stay a LongLong while another field varies. The row testing RowNo itself is
    // skipped here because its type is already checked above.
    if (field != QLatin1String("RowNo"))
        QCOMPARE(partRowFieldValue(row, QStringLiteral("RowNo")).typeId(), int(QMetaType::LongLong));
}

// Each row gives a count statement and the total it must yield.
void TestErpValues::searchTotal_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<qint64>("total");
    QTest::newRow("integer") << "select 7 as Total" << qint64(7);
    // Text '42' is parsed as a number. A null total, or a count with no row, yields 0.
    QTest::newRow("text") << "select '42' as Total" << qint64(42);
    QTest::newRow("null") << "select null as Total" << qint64(0);
    QTest::newRow("no row") << "select 7 as Total where 1 = 0" << qint64(0);
    // 5000000000 is above 2^32 (4294967296), so the total must be held in 64 bits.
    QTest::newRow("beyond 32 bits") << "select 5000000000 as Total" << qint64(5000000000LL);
}

void TestErpValues::searchTotal()
{
    QFETCH(QString, count);
    QFETCH(qint64, total);
    // The page has no field under test. Only the count statement varies, and it must succeed,
    // leaving counted in its go-on state.
    const ErpSearchRows result = valueOf(runErpSearch(*m_connection, {pageStatement(QString(), QString()), count}));
    QVERIFY(result.counted.goesOn());
    QCOMPARE(result.total, total);
}

void TestErpValues::searchFailures()
{
    // A page that cannot be read stops with the database's message; a count that fails leaves the page's rows.
    const Result<ErpSearchRows> unread =
        runErpSearch(*m_connection, {QStringLiteral("select Nope from Missing"), QStringLiteral("select 1 as Total")});
    // The page failure is the Result's own outcome, and its text carries the database message that
    // names the missing table.
    QCOMPARE(unread.outcome().kind(), Outcome::Kind::DefaultError);
    QVERIFY2(unread.outcome().text().contains(QStringLiteral("Missing")), qPrintable(unread.outcome().text()));
    const Result<ErpSearchRows> unfit =
        runErpSearch(*m_connection, {QStringLiteral("select 1 as RowNo"), QStringLiteral("select 1 as Total")});
    // A page without a PartNo column fails with exactly this message, even though the statement
    // itself runs.
    QCOMPARE(unfit.outcome(), Outcome::defaultError(QStringLiteral(": Field 'PartNo' not found")));
    // A failing count does not fail the search: the rows still arrive, and the count's error is
    // held in counted instead.
    const ErpSearchRows result = valueOf(runErpSearch(
        *m_connection, {pageStatement(QString(), QString()), QStringLiteral("select count(1) as Total from Missing")}));
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(result.counted.kind(), Outcome::Kind::DefaultError);
    QVERIFY2(result.counted.text().contains(QStringLiteral("Missing")), qPrintable(result.counted.text()));
    // A count whose column is not named Total is handled the same way: rows kept, and counted
    // names the missing field.
    const ErpSearchRows uncounted = valueOf(
        runErpSearch(*m_connection, {pageStatement(QString(), QString()), QStringLiteral("select 1 as Counted")}));
    QCOMPARE(uncounted.rows.size(), 1);
    QCOMPARE(uncounted.counted, Outcome::defaultError(QStringLiteral(": Field 'Total' not found")));
}

void TestErpValues::sourceListTexts()
{
    // Codes and names as the lists show them: blanks kept, a number read as its text, a name cut to 200.
    const QString longName = QString(250, QChar(0x4ED3));
    // Adds a code and name with trailing blanks, and an integer code 7 with a 250-character name.
    // The expected list also holds C01 and C02, which the fixture's database already has.
    m_erp->exec(QStringLiteral("insert into Company values (?, ?), (?, ?)"),
                {QStringLiteral("C03  "), QStringLiteral("分公司  "), 7, longName});
    // The numeric value 12.5 must come back as the text "12.5".
    m_erp->exec(QStringLiteral("insert into StockInfo values (9, 12.5, '主仓  ', '7')"));
    // Only the two steps asked for are read through the Wexel profile.
    const ErpSourceLists lists = readErpSourceLists(*m_connection, erpProfile(ErpKind::Wexel),
                                                    {ErpShowStep::Companies, ErpShowStep::Warehouses});
    // Both lists are optional and present only because both steps were asked for.
    QVERIFY(lists.companies && lists.warehouses);
    QStringList companies;
    for (const CodeItem &item : *lists.companies)
        companies << item.value + QLatin1Char('|') + item.text;
    // The 250-character name is cut to its first 200 characters, and the blanks in "C03  " are
    // kept in both value and text.
    QCOMPARE(companies, QStringList({QStringLiteral("7|") + longName.left(200), QStringLiteral("C01|总公司"),
                                     QStringLiteral("C02|分公司"), QStringLiteral("C03  |分公司  ")}));
    QStringList warehouses;
    for (const CodeItem &item : *lists.warehouses)
        warehouses << item.value + QLatin1Char('|') + item.text;
    // The warehouse list begins with an entry whose value is empty.
    QCOMPARE(warehouses,
             QStringList({QStringLiteral("|全部仓库总数量"), QStringLiteral("12.5|") + longName.left(100)}));
}

// A list's value is read at its selected item; with none selected, the list's error stops what reads it, also
// the price choice of a shown price (a hidden price reads no list).
void TestErpValues::listChoice_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("platformShown");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("value");
    // The message the list gives when no item is selected.
    const QString noItem = QStringLiteral("List index out of bounds (-1)");
    QTest::newRow("second item") << 1 << true << QString() << "SalePrice2";
    // With the price shown, the list's error stops the price choice. With it hidden, the choice
    // goes on without reading the list.
    QTest::newRow("none selected, price shown") << -1 << true << noItem << QString();
    QTest::newRow("none selected, price hidden") << -1 << false << noItem << QString();
}

void TestErpValues::listChoice()
{
    QFETCH(int, selected);
    QFETCH(bool, platformShown);
    QFETCH(QString, error);
    QFETCH(QString, value);
    // Both columns get the same two items. The circle column is always set to its first item,
    // SalePrice1.
    QComboBox platformColumn, circleColumn;
    for (QComboBox *column : {&platformColumn, &circleColumn}) {
        comboAddItem(column, QStringLiteral("价格一"), QStringLiteral("SalePrice1"));
        comboAddItem(column, QStringLiteral("价格二"), QStringLiteral("SalePrice2"));
    }
    comboSelectIndex(&platformColumn, selected);
    comboSelectIndex(&circleColumn, 0);
    // With no item selected, the selected value reads as empty text.
    QCOMPARE(comboSelectedValue(&platformColumn), value);
    // comboValueOf reports the missing selection as an error instead of giving an empty value.
    const Result<QString> read = comboValueOf(&platformColumn);
    QCOMPARE(read.outcome(), error.isEmpty() ? Outcome::goOn() : Outcome::defaultError(error));

    QRadioButton platformRadio, circleRadio, stockRadio;
    QLineEdit platformRate, circleRate;
    // The circle price is always shown and the stock radio is left unchecked, so only the platform
    // side varies between rows.
    platformRadio.setChecked(platformShown);
    circleRadio.setChecked(true);
    // priceChoiceOf takes, in this order, the platform radio, rate and column, the circle radio,
    // rate and column, and the stock radio.
    const Result<PriceChoice> choice = priceChoiceOf(
        {&platformRadio, &platformRate, &platformColumn, &circleRadio, &circleRate, &circleColumn, &stockRadio});
    if (platformShown && !error.isEmpty()) {
        QCOMPARE(choice.outcome(), Outcome::defaultError(error));
        return;
    }
    QVERIFY(choice.goesOn());
    // A hidden platform price leaves its field empty even when an item is selected.
    QCOMPARE(choice->platformPriceField, platformShown ? value : QString());
    QCOMPARE(choice->circlePriceField, QStringLiteral("SalePrice1"));
}

VANTREL_TEST_MAIN(TestErpValues)
#include "test_erp_values.moc"
