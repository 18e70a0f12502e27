// The search form base: its state when new, the grid laid out from a mapping, row selection with the
// select-all box, clearing the conditions, and paging (the arithmetic and which moves run the search).

#include "ErpFormsTestKit.h"
#include "core/SearchPaging.h"
#include "platform/base/Abort.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/SearchForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace
{
// An ERP database source whose page search only says that it was asked.
class TCountingSource : public ErpDatabasePartsSource
{
  public:
    TCountingSource(const ErpDatabaseSourceContext &context, std::function<void()> searched)
        : ErpDatabasePartsSource(context), Searched(std::move(searched))
    {
    }
    void searchPage() override { Searched(); }

  private:
    std::function<void()> Searched;
};

// The base form with its search counted and the page it was asked for recorded.
class TCountingSearchForm : public SearchForm
{
  public:
    TCountingSearchForm()
        : SearchForm(TestSession(), nullptr, nullptr, nullptr, nullptr,
                     [this](const ErpDatabaseSourceContext &context) {
                         return std::make_unique<TCountingSource>(context, [this] { CountSearch(); });
                     })
    {
    }

    int Searches = 0;
    QStringList SearchedPages;

  private:
    void CountSearch()
    {
        ++Searches;
        SearchedPages << findChild<QLineEdit *>(QStringLiteral("pageIndexEdit"))->text();
    }
};

QString Text(QWidget *form, const char *name)
{
    return Child<QLineEdit>(form, name)->text();
}

QList<TFieldValues> Rows(int count)
{
    QList<TFieldValues> rows;
    for (int i = 1; i <= count; ++i)
        rows << TFieldValues{{QStringLiteral("RowNo"), i}, {QStringLiteral("PartNo"), QStringLiteral("P%1").arg(i)}};
    return rows;
}

QStringList ColumnNames(PartsGrid *grid)
{
    QStringList names;
    for (const GridColumn &column : grid->Columns())
        names << column.FieldName;
    return names;
}
} // namespace

class TTestSearchFormBase : public QObject
{
    Q_OBJECT

  private slots:
    void newFormState()
    {
        TCountingSearchForm form;
        QCOMPARE(Child<QComboBox>(&form, "syncStateCombo")->currentText(), QStringLiteral("未同步"));
        QCOMPARE(Text(&form, "pageIndexEdit"), QStringLiteral("1"));
        QCOMPARE(Text(&form, "pageCountEdit"), QStringLiteral("1"));
        QCOMPARE(Text(&form, "perPageRowCountEdit"), QStringLiteral("50"));
        for (const char *button : {"firstPageButton", "previousPageButton", "nextPageButton", "lastPageButton"})
            QVERIFY2(!Child<QAbstractButton>(&form, button)->isEnabled(), button);
        QCOMPARE(Child<QLabel>(&form, "selectTipLabel")->text(), QStringLiteral("已选中0条记录"));
        auto *grid = Child<PartsGrid>(&form, "partsView");
        QCOMPARE(grid->RowCount(), 0);
        // Until a mapping lays the grid out, it shows every field of the part row.
        QCOMPARE(ColumnNames(grid), (QStringList{"RowNo",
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
        const QList<GridColumn> &columns = grid->Columns();
        QCOMPARE(columns[0].FooterText, QStringLiteral("合计："));
        QCOMPARE(columns[1].Alignment, Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(columns[3].FooterText, QStringLiteral("记录数：0"));
        QCOMPARE(columns[3].Title, QStringLiteral("配件名称"));
        QCOMPARE(columns[14].Width, 80);
        for (const GridColumn &column : columns)
            QCOMPARE(column.TitleAlignment, Qt::Alignment(Qt::AlignCenter));
        const QStringList states{QStringLiteral("全部"),   QStringLiteral("未同步"), QStringLiteral("未上架"),
                                 QStringLiteral("已上架"), QStringLiteral("已下架"), QStringLiteral("未上架或已上架")};
        auto *state = Child<QComboBox>(&form, "syncStateCombo");
        for (int i = 0; i < states.size(); ++i) {
            QCOMPARE(state->itemText(i), states[i]);
            QCOMPARE(state->itemData(i).toString(), QString::number(i == 0 ? -1 : i - 1));
        }
    }

    void gridColumnsFollowTheMapping()
    {
        TCountingSearchForm form;
        auto *grid = Child<PartsGrid>(&form, "partsView");
        FieldConfig config;
        config.SoftType = QStringLiteral("0");
        config.FieldConfigValuePartNo = QStringLiteral("PartNo");
        config.FieldConfigValueArea = QStringLiteral("Area");
        config.FieldConfigValueSalePrice2 = QStringLiteral("SalePrice2");
        form.CreateGridLayoutByFieldConfig(config);
        QCOMPARE(ColumnNames(grid),
                 (QStringList{QStringLiteral("RowNo"), QStringLiteral("QelSyncStateDesc"), QStringLiteral("PartNo"),
                              QStringLiteral("Area"), QStringLiteral("SalePrice2")}));
        const QList<GridColumn> &columns = grid->Columns();
        QCOMPARE(columns[0].Title, QStringLiteral("行号"));
        QCOMPARE(columns[0].FooterText, QStringLiteral("合计："));
        QCOMPARE(columns[1].Width, 150);
        QCOMPARE(columns[1].FooterText, QStringLiteral("记录数：0"));
        QCOMPARE(columns[3].Title, QStringLiteral("配件产地"));
        QCOMPARE(columns[4].Title, QStringLiteral("价格2"));

        // Without a source kind the mapping was never loaded: the columns stay as they are.
        FieldConfig unloaded;
        unloaded.FieldConfigValueMake = QStringLiteral("Make");
        form.CreateGridLayoutByFieldConfig(unloaded);
        QCOMPARE(grid->ColumnCount(), 5);
    }

    void selectAllAndDeselectingOneRow()
    {
        TCountingSearchForm form;
        auto *grid = Child<PartsGrid>(&form, "partsView");
        auto *selectAll = Child<QCheckBox>(&form, "selectAllCheck");
        auto *tip = Child<QLabel>(&form, "selectTipLabel");
        ShowPartRows(grid, Rows(50));

        selectAll->click();
        QCOMPARE(grid->SelectedCount(), 50);
        QCOMPARE(tip->text(), QStringLiteral("已选中50条记录"));

        grid->DeselectRow(7);
        QVERIFY(!selectAll->isChecked());
        QCOMPARE(grid->SelectedCount(), 49);
        QCOMPARE(tip->text(), QStringLiteral("已选中49条记录"));
        QVERIFY(!grid->IsRowSelected(7));

        // Selecting the last row by hand ticks the box without touching the selection.
        grid->SelectRow(7);
        QVERIFY(selectAll->isChecked());
        QCOMPARE(grid->SelectedCount(), 50);

        // The search unticks the box, which clears the selection.
        Child<QAbstractButton>(&form, "startSearchButton")->click();
        QCOMPARE(form.Searches, 1);
        QVERIFY(!selectAll->isChecked());
        QCOMPARE(grid->SelectedCount(), 0);
        QCOMPARE(tip->text(), QStringLiteral("已选中0条记录"));
    }

    void clearConditions()
    {
        TCountingSearchForm form;
        auto *grid = Child<PartsGrid>(&form, "partsView");
        Child<QLineEdit>(&form, "partNoEdit")->setText(QStringLiteral("A1"));
        Child<QLineEdit>(&form, "standardEdit")->setText(QStringLiteral("GB"));
        Child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("3"));
        Child<QLineEdit>(&form, "pageCountEdit")->setText(QStringLiteral("4"));
        Child<QLineEdit>(&form, "perPageRowCountEdit")->setText(QStringLiteral("30"));
        Child<QAbstractButton>(&form, "nextPageButton")->setEnabled(true);
        Child<QComboBox>(&form, "syncStateCombo")->setCurrentIndex(3);
        ShowPartRows(grid, Rows(5));
        Child<QCheckBox>(&form, "selectAllCheck")->click();

        // The clear button carries the other action's name.
        Child<QAbstractButton>(&form, "fieldConfigButton")->click();
        QCOMPARE(Text(&form, "partNoEdit"), QString());
        QCOMPARE(Text(&form, "standardEdit"), QString());
        QCOMPARE(Child<QComboBox>(&form, "syncStateCombo")->currentText(), QStringLiteral("全部"));
        QCOMPARE(Text(&form, "perPageRowCountEdit"), QStringLiteral("30"));
        QCOMPARE(Text(&form, "pageIndexEdit"), QStringLiteral("1"));
        QCOMPARE(Text(&form, "pageCountEdit"), QStringLiteral("1"));
        QCOMPARE(Text(&form, "curRowNoRegionEdit"), QString());
        QCOMPARE(Text(&form, "rowCountEdit"), QString());
        QVERIFY(!Child<QAbstractButton>(&form, "nextPageButton")->isEnabled());
        QCOMPARE(grid->RowCount(), 0);
        QVERIFY(!Child<QCheckBox>(&form, "selectAllCheck")->isChecked());
        QCOMPARE(Child<QLabel>(&form, "selectTipLabel")->text(), QStringLiteral("已选中0条记录"));
        QCOMPARE(form.Searches, 0);
    }

    void pagingMoves_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("pageCount");
        QTest::addColumn<QString>("newPage");
        QTest::addColumn<QString>("newPageCount");
        QTest::addColumn<bool>("search");
        enum { First, Prev, Next, Last, PerPage };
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
        QTest::newRow("prev ignores the page count") << int(Prev) << "7"
                                                     << "3"
                                                     << "6"
                                                     << "3" << true;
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
        QTest::newRow("rows per page from page 4") << int(PerPage) << "4"
                                                   << "5"
                                                   << "1"
                                                   << "5" << true;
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
        PagingFields (*moves[])(PagingFields) = {PageMoveFirst, PageMovePrev, PageMoveNext, PageMoveLast,
                                                 PageMoveRowsPerPage};
        const PagingFields moved = moves[move]({page, pageCount});
        QTEST(moved.PageIndex, "newPage");
        QTEST(moved.PageCount, "newPageCount");
        QTEST(moved.Search, "search");
    }

    void pagingRejectsTextThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("letters") << "abc";
        QTest::newRow("trailing blank") << "2 ";
        QTest::newRow("decimal") << "1.5";
    }

    void pagingRejectsTextThatIsNoNumber()
    {
        QFETCH(QString, page);
        QVERIFY_THROWS_EXCEPTION(Exception, PageMoveNext({page, QStringLiteral("3")}));
        QVERIFY_THROWS_EXCEPTION(Exception, PageMovePrev({page, QStringLiteral("3")}));
        QCOMPARE(StrToInt(QStringLiteral("  12")), 12);
    }

    // The buttons and Enter keys run the form's search with the page they set.
    void pagingHandlersRunTheSearch()
    {
        TCountingSearchForm form;
        Child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("3"));
        Child<QLineEdit>(&form, "pageCountEdit")->setText(QStringLiteral("3"));
        for (const char *button : {"firstPageButton", "previousPageButton", "nextPageButton", "lastPageButton"})
            Child<QAbstractButton>(&form, button)->setEnabled(true);

        Child<QAbstractButton>(&form, "nextPageButton")->click(); // page 3 of 3: nothing
        Child<QAbstractButton>(&form, "lastPageButton")->click();
        Child<QAbstractButton>(&form, "previousPageButton")->click();
        Child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("4"));
        QTest::keyClick(Child<QLineEdit>(&form, "perPageRowCountEdit"), Qt::Key_Return);
        QTest::keyClick(Child<QLineEdit>(&form, "partNameEdit"), Qt::Key_A);
        QTest::keyClick(Child<QLineEdit>(&form, "partNameEdit"), Qt::Key_Enter);
        QTest::keyClick(Child<QComboBox>(&form, "syncStateCombo"), Qt::Key_Return);
        Child<QLineEdit>(&form, "pageIndexEdit")->setText(QStringLiteral("9"));
        QTest::keyClick(Child<QLineEdit>(&form, "pageIndexEdit"), Qt::Key_Return);
        QCOMPARE(form.SearchedPages, (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                                  QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("9")}));
        QCOMPARE(Text(&form, "partNameEdit"), QStringLiteral("a"));

        // While the form waits for its statement it is disabled: Enter in a field starts no second search.
        form.setEnabled(false);
        QTest::keyClick(Child<QLineEdit>(&form, "partNoEdit"), Qt::Key_Return);
        QTest::keyClick(Child<QLineEdit>(&form, "pageIndexEdit"), Qt::Key_Return);
        QCOMPARE(form.Searches, 6);
    }
};

QTEST_MAIN(TTestSearchFormBase)
#include "test_search_form_base.moc"
