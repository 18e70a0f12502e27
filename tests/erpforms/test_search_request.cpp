// The page a search asks for, read from the paging fields' texts as the dealer left them, and the errors of the
// paging moves: which texts fill in, which convert, which stop the search and with what.

#include "core/SearchPaging.h"

#include <QTest>

// Checks, table by table, how the search turns the paging fields' texts into a page request, how
// the paging moves fail on text that is no integer, and what a delivered page reports. Each data
// function adds columns and rows; its test fetches the columns by name, and QTEST compares a value
// with the named column of the current row. The metatype declaration lets Outcome::Kind serve as a
// column type and a QFETCH target.
Q_DECLARE_METATYPE(Outcome::Kind)

class TestSearchRequest : public QObject
{
    Q_OBJECT

  private slots:
    void pageFromTexts_data()
    {
        QTest::addColumn<QString>("pageIndex");
        QTest::addColumn<QString>("perPage");
        QTest::addColumn<QString>("filledPage");
        QTest::addColumn<QString>("filledPerPage");
        QTest::addColumn<Outcome::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("rowsText");

        // Short names for the three outcome kinds the rows expect: the search goes on, stops with
        // an error, or stops with a warning.
        const auto goOn = Outcome::Kind::GoOn;
        const auto error = Outcome::Kind::DefaultError;
        const auto warning = Outcome::Kind::Message;
        QTest::newRow("as typed") << "3"
                                  << "20"
                                  << "3"
                                  << "20" << goOn << "" << 3 << 20 << "20";
        // Empty fields fill in as page 1 and 50 rows, and the request then reads those filled
        // values.
        QTest::newRow("empty fields fill in") << ""
                                              << ""
                                              << "1"
                                              << "50" << goOn << "" << 1 << 50 << "50";
        // Texts of blanks alone count as empty and fill in the same way.
        QTest::newRow("blank fields fill in") << "  "
                                              << " "
                                              << "1"
                                              << "50" << goOn << "" << 1 << 50 << "50";
        // Filling keeps the padding, " 2 " stays " 2 ", but the request reads the trimmed numbers
        // and keeps "30" as its rows text.
        QTest::newRow("padded texts are read trimmed") << " 2 "
                                                       << " 30 "
                                                       << " 2 "
                                                       << " 30 " << goOn << "" << 2 << 30 << "30";
        // The rows text is trimmed but not rewritten: "+25" reads as 25 and is kept as "+25".
        QTest::newRow("signed rows text stays as typed") << "1"
                                                         << "+25"
                                                         << "1"
                                                         << "+25" << goOn << "" << 1 << 25 << "+25";
        // Nothing here bounds the page from above; a page past the last is refused only by the
        // result's summary.
        QTest::newRow("a page beyond any count is asked for") << "999"
                                                              << "50"
                                                              << "999"
                                                              << "50" << goOn << "" << 999 << 50 << "50";
        // For rows that stop the search, the zero page, rows and empty rows text are never
        // compared, because the test returns first.
        QTest::newRow("letters in the page") << "x"
                                             << "50"
                                             << "x"
                                             << "50" << error << "'x' is not a valid integer value" << 0 << 0 << "";
        // Both texts are bad, yet the error names "1.5", so the rows text is converted before the
        // page text.
        QTest::newRow("rows are read before the page")
            << "x"
            << "1.5"
            << "x"
            << "1.5" << error << "'1.5' is not a valid integer value" << 0 << 0 << "";
        QTest::newRow("the error names the trimmed text")
            << " 2a "
            << "50"
            << " 2a "
            << "50" << error << "'2a' is not a valid integer value" << 0 << 0 << "";
        // A number that converts but is out of range gives a warning with its own caption, not the
        // integer error.
        QTest::newRow("rows per page 0") << "1"
                                         << "0"
                                         << "1"
                                         << "0" << warning << "每页条数必须大于0！" << 0 << 0 << "";
        QTest::newRow("page 0") << "0"
                                << "50"
                                << "0"
                                << "50" << warning << "页码必须大于0！" << 0 << 0 << "";
        // Both values are below 1, and the rows message wins, so the range checks also take rows
        // first.
        QTest::newRow("rows refused before the page") << "-1"
                                                      << "-5"
                                                      << "-1"
                                                      << "-5" << warning << "每页条数必须大于0！" << 0 << 0 << "";
    }

    void pageFromTexts()
    {
        QFETCH(QString, pageIndex);
        QFETCH(QString, perPage);
        QFETCH(Outcome::Kind, kind);
        QFETCH(QString, message);

        // The filled texts are checked on every row, failing ones too, so filling does not depend
        // on whether the texts convert.
        const SearchPageTexts filled = filledPageTexts({pageIndex, perPage});
        QTEST(filled.pageIndex, "filledPage");
        QTEST(filled.perPageRowCount, "filledPerPage");

        const Result<SearchPageRequest> request = searchPageFromTexts({pageIndex, perPage});
        QCOMPARE(request.outcome().kind(), kind);
        QCOMPARE(request.outcome().text(), message);
        // A warning must carry the caption and warning icon; a default error must carry the error
        // icon.
        if (kind == Outcome::Kind::Message) {
            QCOMPARE(request.outcome().caption(), QStringLiteral("警告"));
            QCOMPARE(request.outcome().icon(), MessageIcon::Warning);
        }
        if (kind == Outcome::Kind::DefaultError)
            QCOMPARE(request.outcome().icon(), MessageIcon::Error);
        // The page fields are read only when the search goes on.
        if (!request.goesOn())
            return;
        QTEST(request->page, "page");
        QTEST(request->perPage, "rows");
        QTEST(request->perPageText, "rowsText");
    }

    // Unlike the search, the paging moves read the fields untrimmed: a trailing blank is no integer, and the
    // move changes nothing.
    void pagingMovesStopOnTextThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("pageCount");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "abc"
                                 << "3"
                                 << "'abc' is not a valid integer value";
        QTest::newRow("trailing blank") << "2 "
                                        << "3"
                                        << "'2 ' is not a valid integer value";
        QTest::newRow("decimal") << "1.5"
                                 << "3"
                                 << "'1.5' is not a valid integer value";
        QTest::newRow("page count with a trailing blank") << "2"
                                                          << "3 "
                                                          << "'3 ' is not a valid integer value";
    }

    void pagingMovesStopOnTextThatIsNoNumber()
    {
        QFETCH(QString, page);
        QFETCH(QString, pageCount);
        QFETCH(QString, message);
        // Both moves must stop with the same message for the same texts.
        for (PagingMove move : {pageMoveNext, pageMovePrev}) {
            const Result<PagingFields> moved = move({page, pageCount});
            QVERIFY(!moved.goesOn());
            QCOMPARE(moved.outcome(), Outcome::defaultError(message));
        }
        // Leading blanks are accepted: "  12" reads as 12, while the trailing blank in the rows
        // above is refused.
        QCOMPARE(*readIntegerText(QStringLiteral("  12")), 12);
    }

    // What a delivered page reports: a page beyond the count shows an empty range after the rows before it.
    void pageResultSummary_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("pageCount");
        QTest::addColumn<QString>("region");
        // With 50 rows a page, 120 found gives 3 pages; page 3 starts after 2 × 50 = 100, so 20
        // rows give 101 to 120.
        QTest::newRow("last of three pages") << 3 << 20 << qint64(120) << qint64(3) << "101--120";
        // Page 5 starts after 4 × 50 = 200, and with no rows it ends at 200, so the range is
        // empty.
        QTest::newRow("a page beyond the count") << 5 << 0 << qint64(120) << qint64(3) << "201--200";
        QTest::newRow("nothing found") << 1 << 0 << qint64(0) << qint64(0) << "1--0";
    }

    void pageResultSummary()
    {
        QFETCH(int, page);
        QFETCH(int, rows);
        QFETCH(qint64, total);
        // Only the count of rows matters for the summary, so the rows are copies of one empty row.
        SearchPageResult result;
        result.page.page = page;
        result.page.perPage = 50;
        result.rows = QList<PartRowValues>(rows, emptyPartRow());
        result.total = total;
        QTEST(result.summary().pageCount, "pageCount");
        QTEST(result.summary().rowRegion(), "region");
    }
};

// Runs the tests with a core application only, since none of them needs a window.
QTEST_GUILESS_MAIN(TestSearchRequest)
#include "test_search_request.moc"
