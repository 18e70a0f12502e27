// The search form base: its state when new, the grid laid out from a mapping, row selection with the
// select-all box, clearing the conditions, and paging (the arithmetic and which moves run the search).

#include "ErpFormsTestKit.h"
#include "core/SearchPaging.h"
#include "platform/base/Exception.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ComboValues.h"
#include "publishing/SearchForm.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace
{
// An ERP database source whose page search only says that it was asked.
class CountingSource : public ErpDatabasePartsSource
{
  public:
    // Forwards the context to the real source and keeps the callback that searchPage calls.
    CountingSource(const ErpDatabaseSourceContext &context, std::function<void()> searched)
        : ErpDatabasePartsSource(context), m_searched(std::move(searched))
    {
    }
    // Always goes on, so a search always reaches searchPage.
    Outcome prepareSearch() override { return Outcome::goOn(); }
    // Calls the callback and never delivers a page, so the grid keeps whatever rows it already
    // had.
    void searchPage(const SearchRequest &, PageDelivered) override { m_searched(); }

  private:
    std::function<void()> m_searched;
};

// The base form with its search counted and the page it was asked for recorded.
class CountingSearchForm : public SearchForm
{
  public:
    // The last argument is a factory for the form's parts source: each source it makes reports
    // back to this form through countSearch.
    CountingSearchForm()
        : SearchForm(testSession(), nullptr, nullptr, nullptr, nullptr,
                     [this](const ErpDatabaseSourceContext &context) {
                         return std::make_unique<CountingSource>(context, [this] { countSearch(); });
                     })
    {
        // A search reads the chosen sources' values: the bare form has no lists of its own.
        for (const char *name : {"stockFromCombo", "priceFromCombo"}) {
            auto *source = findChild<QComboBox *>(QLatin1String(name));
            // Without a selected item, reading these lists stops with "List index out of bounds
            // (-1)", as listChoice in test_erp_values.cpp shows, and no search would be counted.
            comboAddItem(source, QStringLiteral("01"), QStringLiteral("01"));
            comboSelectIndex(source, 0);
        }
    }

    // Counts each call to the source's searchPage.
    int searches = 0;
    // The page index text seen at each search, in order.
    QStringList searchedPages;

  private:
    void countSearch()
    {
        ++searches;
        // Reads the page field at the moment of the search, so the record shows the page a paging
        // move has just set.
        searchedPages << findChild<QLineEdit *>(QStringLiteral("pageIndexEdit"))->text();
    }
};

QString text(QWidget *form, const char *name)
{
    return child<QLineEdit>(form, name)->text();
}

// Makes rows numbered from 1, each with RowNo i and PartNo "P<i>".
QList<FieldValues> rows(int count)
{
    QList<FieldValues> rows;
    for (int i = 1; i <= count; ++i)
        rows << FieldValues{{QStringLiteral("RowNo"), i}, {QStringLiteral("PartNo"), QStringLiteral("P%1").arg(i)}};
    return rows;
}

QStringList columnNames(PartsGrid *grid)
{
    QStringList names;
    for (const GridColumn &column : grid->columns())
        names << column.fieldName;
    return names;
}
} // namespace

class TestSearchFormBase : public QObject
{
    Q_OBJECT

  private slots:
    void newFormState()
    {
        CountingSearchForm form;
        QCOMPARE(child<QComboBox>(&form, "syncStateCombo")->currentText(), QStringLiteral("未同步"));
        // The page index and page count both start at "1", and rows per page at "50".
        QCOMPARE(text(&form, "pageIndexEdit"), QStringLiteral("1"));
        QCOMPARE(text(&form, "pageCountEdit"), QStringLiteral("1"));
        QCOMPARE(text(&form, "perPageRowCountEdit"), QStringLiteral("50"));
        // The four paging buttons are disabled until a search enables them; the later tests enable
        // them by hand before clicking.
        for (const char *button : {"firstPageButton", "previousPageButton", "nextPageButton", "lastPageButton"})
            QVERIFY2(!child<QAbstractButton>(&form, button)->isEnabled(), button);
        QCOMPARE(child<QLabel>(&form, "selectTipLabel")->text(), QStringLiteral("已选中0条记录"));
        auto *grid = child<PartsGrid>(&form, "partsView");
        QCOMPARE(grid->rowCount(), 0);
        // Until a mapping lays the grid out, it shows every field of the part row.
        QCOMPARE(columnNames(grid), (QStringList{"RowNo",
                                                 "QelSyncStateDesc",
                                                 "PartNo",
                                                 "PartName",
                                                 "PartNum",
                                                 "PartUniversalNum",
                                                 "OENo",
                                                 "ModeName",
                                                 "PartUniversalMode",
                                                 "Brand",
                                                 "Area",
                                                 "Make",
                                                 "PartSpec",
                                                 "Standard",
                                                 "Unit",
                                                 "StockAmount",
                                                 "SalePrice1",
                                                 "SalePrice2",
                                                 "SalePrice3",
                                                 "SalePrice4",
                                                 "SalePrice5"}));
        // Index 0 is RowNo, 1 QelSyncStateDesc, 3 PartName and 14 Unit. The record-count footer
        // sits under PartName in this default layout.
        const QList<GridColumn> &columns = grid->columns();
        QCOMPARE(columns[0].footerText, QStringLiteral("合计："));
        QCOMPARE(columns[1].alignment, Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(columns[3].footerText, QStringLiteral("记录数：0"));
        QCOMPARE(columns[3].title, QStringLiteral("配件名称"));
        QCOMPARE(columns[14].width, 80);
        for (const GridColumn &column : columns)
            QCOMPARE(column.titleAlignment, Qt::Alignment(Qt::AlignCenter));
        const QStringList states{QStringLiteral("全部"),   QStringLiteral("未同步"), QStringLiteral("未上架"),
                                 QStringLiteral("已上架"), QStringLiteral("已下架"), QStringLiteral("未上架或已上架")};
        auto *state = child<QComboBox>(&form, "syncStateCombo");
        for (int i = 0; i < states.size(); ++i) {
            QCOMPARE(state->itemText(i), states[i]);
            // Item 0 carries "-1" and every later item carries its index minus one, e.g. item 5
            // carries "4".
            QCOMPARE(state->itemData(i).toString(), QString::number(i == 0 ? -1 : i - 1));
        }
    }

    void gridColumnsFollowTheMapping()
    {
        CountingSearchForm form;
        auto *grid = child<PartsGrid>(&form, "partsView");
        FieldConfig config;
        config.kind = ErpKind::Wexel;
        config.fieldConfigValuePartNo = QStringLiteral("PartNo");
        config.fieldConfigValueArea = QStringLiteral("Area");
        config.fieldConfigValueSalePrice2 = QStringLiteral("SalePrice2");
        // RowNo and QelSyncStateDesc always lead, followed by the mapped fields in part-row order.
        form.createGridLayoutByFieldConfig(config);
        QCOMPARE(columnNames(grid),
                 (QStringList{QStringLiteral("RowNo"), QStringLiteral("QelSyncStateDesc"), QStringLiteral("PartNo"),
                              QStringLiteral("Area"), QStringLiteral("SalePrice2")}));
        const QList<GridColumn> &columns = grid->columns();
        QCOMPARE(columns[0].title, QStringLiteral("行号"));
        QCOMPARE(columns[0].footerText, QStringLiteral("合计："));
        QCOMPARE(columns[1].width, 150);
        // In this layout the record-count footer moves to column 1, which is 150 wide.
        QCOMPARE(columns[1].footerText, QStringLiteral("记录数：0"));
        QCOMPARE(columns[3].title, QStringLiteral("配件产地"));
        QCOMPARE(columns[4].title, QStringLiteral("价格2"));

        // Without a source kind the mapping was never loaded: the columns stay as they are.
        FieldConfig unloaded;
        unloaded.fieldConfigValueMake = QStringLiteral("Make");
        form.createGridLayoutByFieldConfig(unloaded);
        // The five mapped columns from the earlier call stay, and Make is not added.
        QCOMPARE(grid->columnCount(), 5);
    }

    void selectAllAndDeselectingOneRow()
    {
        CountingSearchForm form;
        auto *grid = child<PartsGrid>(&form, "partsView");
        auto *selectAll = child<QCheckBox>(&form, "selectAllCheck");
        auto *tip = child<QLabel>(&form, "selectTipLabel");
        // Fifty rows are put in the grid directly, without a search.
        showPartRows(grid, rows(50));

        selectAll->click();
        QCOMPARE(grid->selectedCount(), 50);
        QCOMPARE(tip->text(), QStringLiteral("已选中50条记录"));

        // Deselecting one row unticks the box while leaving the other 49 rows selected, and the
        // tip follows the count.
        grid->deselectRow(7);
        QVERIFY(!selectAll->isChecked());
        QCOMPARE(grid->selectedCount(), 49);
        QCOMPARE(tip->text(), QStringLiteral("已选中49条记录"));
        QVERIFY(!grid->isRowSelected(7));

        // Selecting the last row by hand ticks the box without touching the selection.
        grid->selectRow(7);
        QVERIFY(selectAll->isChecked());
        QCOMPARE(grid->selectedCount(), 50);

        // The search unticks the box, which clears the selection.
        child<QAbstractButton>(&form, "startSearchButton")->click();
        // The search is counted once. The source delivers no page, so the empty selection comes
        // only from unticking the box.
        QCOMPARE(form.searches, 1);
        QVERIFY(!selectAll->isChecked());
        QCOMPARE(grid->selectedCount(), 0);
        QCOMPARE(tip->text(), QStringLiteral("已选中0条记录"));
    }

    void clearConditions()
    {
        CountingSearchForm form;
        auto *grid = child<PartsGrid>(&form, "partsView");
        child<QLineEdit>(&form, "partNoEdit")->setText(QStringLiteral("A1"));
        child<QLineEdit>(&form, "standardEdit")->setText(QStringLiteral("GB"));
        child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("3"));
        child<QLineEdit>(&form, "pageCountEdit")->setText(QStringLiteral("4"));
        child<QLineEdit>(&form, "perPageRowCountEdit")->setText(QStringLiteral("30"));
        child<QAbstractButton>(&form, "nextPageButton")->setEnabled(true);
        child<QComboBox>(&form, "syncStateCombo")->setCurrentIndex(3);
        showPartRows(grid, rows(5));
        // Every condition, paging field and selection is set away from its default so the clear
        // can be seen on each of them.
        child<QCheckBox>(&form, "selectAllCheck")->click();

        // The clear button carries the other action's name.
        child<QAbstractButton>(&form, "fieldConfigButton")->click();
        QCOMPARE(text(&form, "partNoEdit"), QString());
        QCOMPARE(text(&form, "standardEdit"), QString());
        QCOMPARE(child<QComboBox>(&form, "syncStateCombo")->currentText(), QStringLiteral("全部"));
        // Rows per page keeps the user's 30, while the page index and page count go back to 1.
        QCOMPARE(text(&form, "perPageRowCountEdit"), QStringLiteral("30"));
        QCOMPARE(text(&form, "pageIndexEdit"), QStringLiteral("1"));
        QCOMPARE(text(&form, "pageCountEdit"), QStringLiteral("1"));
        QCOMPARE(text(&form, "curRowNoRegionEdit"), QString());
        QCOMPARE(text(&form, "rowCountEdit"), QString());
        QVERIFY(!child<QAbstractButton>(&form, "nextPageButton")->isEnabled());
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(!child<QCheckBox>(&form, "selectAllCheck")->isChecked());
        QCOMPARE(child<QLabel>(&form, "selectTipLabel")->text(), QStringLiteral("已选中0条记录"));
        // Clearing resets the form without running a search.
        QCOMPARE(form.searches, 0);
    }

    void pagingMoves_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("pageCount");
        QTest::addColumn<QString>("newPage");
        QTest::addColumn<QString>("newPageCount");
        // Each row gives a move, the page and page-count texts before it, the texts after it, and
        // whether the move runs the search.
        QTest::addColumn<bool>("search");
        // The enum order must match the moves array in pagingMoves, which is indexed by these
        // values.
        enum { First, Prev, Next, Last, PerPage };
        // "First" and "last" search even when already on that page. "Prev" on page 1 and "next" on
        // the last page do not.
        QTest::newRow("first on page 1 searches again") << int(First) << "1"
                                                        << "3"
                                                        << "1"
                                                        << "3" << true;
        QTest::newRow("first from page 3") << int(First) << "3"
                                           << "3"
                                           << "1"
                                           << "3" << true;
        QTest::newRow("prev on page 1 does nothing") << int(Prev) << "1"
                                                     << "3"
                                                     << "1"
                                                     << "3" << false;
        QTest::newRow("prev from page 3") << int(Prev) << "3"
                                          << "3"
                                          << "2"
                                          << "3" << true;
        // "Prev" does not clamp to the page count: page 7 of 3 goes to 6.
        QTest::newRow("prev ignores the page count") << int(Prev) << "7"
                                                     << "3"
                                                     << "6"
                                                     << "3" << true;
        // A blank page and an empty count both come out as "1", and no search runs.
        QTest::newRow("prev with empty fields") << int(Prev) << " "
                                                << ""
                                                << "1"
                                                << "1" << false;
        QTest::newRow("next from page 1 of 3") << int(Next) << "1"
                                               << "3"
                                               << "2"
                                               << "3" << true;
        QTest::newRow("next on the last page does nothing") << int(Next) << "3"
                                                            << "3"
                                                            << "3"
                                                            << "3" << false;
        QTest::newRow("next with one page") << int(Next) << "1"
                                            << "1"
                                            << "1"
                                            << "1" << false;
        // From an empty page with a count of 2, "next" lands on page 2 and searches.
        QTest::newRow("next with empty page") << int(Next) << ""
                                              << "2"
                                              << "2"
                                              << "2" << true;
        QTest::newRow("last on the last page searches again") << int(Last) << "3"
                                                              << "3"
                                                              << "3"
                                                              << "3" << true;
        QTest::newRow("last with empty count") << int(Last) << "2"
                                               << ""
                                               << "1"
                                               << "1" << true;
        // Changing rows per page sends the page back to 1 and keeps the count.
        QTest::newRow("rows per page from page 4") << int(PerPage) << "4"
                                                   << "5"
                                                   << "1"
                                                   << "5" << true;
        // A page text that already reads as 1 is left as it stands, padding included.
        QTest::newRow("rows per page keeps a padded 1") << int(PerPage) << " 1 "
                                                        << "5"
                                                        << " 1 "
                                                        << "5" << true;
    }

    void pagingMoves()
    {
        QFETCH(int, move);
        QFETCH(QString, page);
        QFETCH(QString, pageCount);
        // Every move takes the page and count texts and returns the new texts plus the search
        // flag.
        PagingMove moves[] = {pageMoveFirst, pageMovePrev, pageMoveNext, pageMoveLast, pageMoveRowsPerPage};
        const Result<PagingFields> moved = moves[move]({page, pageCount});
        QVERIFY(moved.goesOn());
        // QTEST compares against the data column of the same name.
        QTEST(moved->pageIndex, "newPage");
        QTEST(moved->pageCount, "newPageCount");
        QTEST(moved->search, "search");
    }

    void pagingRejectsTextThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("letters") << "abc";
        // A trailing blank is rejected even though leading blanks are read, as the "  12" check
        // below shows.
        QTest::newRow("trailing blank") << "2 ";
        QTest::newRow("decimal") << "1.5";
    }

    void pagingRejectsTextThatIsNoNumber()
    {
        QFETCH(QString, page);
        QCOMPARE(pageMoveNext({page, QStringLiteral("3")}).outcome().kind(), Outcome::Kind::DefaultError);
        QCOMPARE(pageMovePrev({page, QStringLiteral("3")}).outcome().kind(), Outcome::Kind::DefaultError);
        QCOMPARE(*readIntegerText(QStringLiteral("  12")), 12);
    }

    // "上一页" and "下一页" read the paging fields untrimmed: a text that is no integer shows the default error
    // box with that text, and neither the fields change nor a search runs.
    void pagingButtonsStopOnTextThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("pageCount");
        QTest::addColumn<QString>("message");
        QTest::newRow("next, page with a trailing blank") << "nextPageButton"
                                                          << "2 "
                                                          << "3"
                                                          << "'2 ' is not a valid integer value";
        QTest::newRow("previous, letters") << "previousPageButton"
                                           << "abc"
                                           << "3"
                                           << "'abc' is not a valid integer value";
        QTest::newRow("previous, count with a trailing blank") << "previousPageButton"
                                                               << "2"
                                                               << "3 "
                                                               << "'3 ' is not a valid integer value";
        QTest::newRow("next, empty page and a decimal count") << "nextPageButton"
                                                              << ""
                                                              << "1.5"
                                                              << "'1.5' is not a valid integer value";
    }

    void pagingButtonsStopOnTextThatIsNoNumber()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        QFETCH(QString, pageCount);
        // boxes.calls() lists each message box the form asks for while the test runs.
        MessageBoxRecorder boxes;
        CountingSearchForm form;
        child<QLineEdit>(&form, "pageIndexEdit")->setText(page);
        child<QLineEdit>(&form, "pageCountEdit")->setText(pageCount);
        auto *pageButton = child<QAbstractButton>(&form, button.toLatin1().constData());
        // The buttons start disabled, and a disabled QAbstractButton ignores click(), so each one
        // is enabled first.
        pageButton->setEnabled(true);
        pageButton->click();
        QCOMPARE(boxes.calls().size(), 1);
        // In the last data row the page is empty and the message names the count "1.5", so the
        // count is read and rejected too.
        QTEST(boxes.calls().first().text, "message");
        QCOMPARE(boxes.calls().first().caption, QCoreApplication::applicationName());
        QCOMPARE(boxes.calls().first().icon, MessageIcon::Error);
        QCOMPARE(form.searches, 0);
        // Both fields keep their texts after a rejected move.
        QCOMPARE(text(&form, "pageIndexEdit"), page);
        QCOMPARE(text(&form, "pageCountEdit"), pageCount);
    }

    // The buttons and Enter keys run the form's search with the page they set.
    void pagingHandlersRunTheSearch()
    {
        CountingSearchForm form;
        child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("3"));
        child<QLineEdit>(&form, "pageCountEdit")->setText(QStringLiteral("3"));
        for (const char *button : {"firstPageButton", "previousPageButton", "nextPageButton", "lastPageButton"})
            child<QAbstractButton>(&form, button)->setEnabled(true);

        // The recorded pages come out as follows. "Next" on 3 of 3 does nothing, "last" searches
        // page 3, and "prev" searches page 2. Return in the rows-per-page field sets the page to 1
        // and searches. Enter in the name field and Return in the state list each search with "1".
        // Return in the page field searches the typed "9".
        child<QAbstractButton>(&form, "nextPageButton")->click(); // page 3 of 3: nothing
        child<QAbstractButton>(&form, "lastPageButton")->click();
        child<QAbstractButton>(&form, "previousPageButton")->click();
        child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("4"));
        QTest::keyClick(child<QLineEdit>(&form, "perPageRowCountEdit"), Qt::Key_Return);
        // A letter key only edits the field; it starts no search.
        QTest::keyClick(child<QLineEdit>(&form, "partNameEdit"), Qt::Key_A);
        QTest::keyClick(child<QLineEdit>(&form, "partNameEdit"), Qt::Key_Enter);
        QTest::keyClick(child<QComboBox>(&form, "syncStateCombo"), Qt::Key_Return);
        child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("9"));
        QTest::keyClick(child<QLineEdit>(&form, "pageIndexEdit"), Qt::Key_Return);
        QCOMPARE(form.searchedPages, (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                                  QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("9")}));
        QCOMPARE(text(&form, "partNameEdit"), QStringLiteral("a"));

        // While the form waits for its statement it is disabled: Enter in a field starts no second search.
        form.setEnabled(false);
        QTest::keyClick(child<QLineEdit>(&form, "partNoEdit"), Qt::Key_Return);
        QTest::keyClick(child<QLineEdit>(&form, "pageIndexEdit"), Qt::Key_Return);
        // Still the six searches from above.
        QCOMPARE(form.searches, 6);
    }
};

VANTREL_TEST_MAIN(TestSearchFormBase)
#include "test_search_form_base.moc"
