/*
 * Exercises PartsGrid through its public calls and through simulated mouse and key input, and
 * checks what it reports against what its table view and models show. Each test builds a grid from
 * partColumns() and from rows that partRows() lays out in the field order of partFields(), then
 * drives it directly or through runSteps, whose one-letter codes select, deselect, tick check
 * boxes, select all or clear. The expectations cover the order in which rows become selected,
 * check states and highlights that follow that order, footer texts per column, cells that cannot
 * be edited, columns that find their values by field name whatever field list the rows carry, and
 * a PartsTableModel handed to the grid from outside. Tests that click or scroll show the grid and
 * wait until it is exposed, because header positions exist only after layout.
 */
#include "platform/widgets/PartsGrid.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace
{
// The field list the rows of partRows() follow; columns refer to these names.
QStringList partFields()
{
    return {QStringLiteral("RowNo"), QStringLiteral("PartNo"), QStringLiteral("PartName"),
            QStringLiteral("StockAmount")};
}

// Rows of partFields().
QList<GridRow> partRows(int count)
{
    QList<GridRow> rows;
    // Values follow partFields() order: a row number from 1, "P" plus that number, a name, and a
    // stock of 2.5 times the index, so for count 3 the last row is {3, "P3", "刹车片3", 5.0}.
    for (int i = 0; i < count; ++i)
        rows.append({i + 1, QStringLiteral("P%1").arg(i + 1), QStringLiteral("刹车片%1").arg(i + 1), 2.5 * i});
    return rows;
}

// One column per field of partFields(), in the same order; only RowNo and PartName carry footer
// text, which footerTexts reads back at indexes 0 and 2.
QList<GridColumn> partColumns()
{
    return {{.fieldName = QStringLiteral("RowNo"),
             .title = QStringLiteral("行号"),
             .width = 80,
             .footerText = QStringLiteral("合计：")},
            {.fieldName = QStringLiteral("PartNo"), .title = QStringLiteral("配件编码"), .width = 150},
            {.fieldName = QStringLiteral("PartName"),
             .title = QStringLiteral("配件名称"),
             .width = 200,
             .footerText = QStringLiteral("记录数：0")},
            {.fieldName = QStringLiteral("StockAmount"), .title = QStringLiteral("库存"), .width = 100}};
}
} // namespace

// Each private slot is one test; a slot ending in _data feeds table rows to the slot of the same
// name.
class TestPartsGrid : public QObject
{
    Q_OBJECT

  private:
    // Clicks the indicator cell of a row the way the dealer does: on its check box or beside it.
    static void clickIndicator(PartsGrid &grid, int row, bool onCheckBox)
    {
        // The vertical header serves as the indicator column that holds the row check boxes.
        const QHeaderView *indicator = grid.view()->verticalHeader();
        // The row's cell in header viewport coordinates: the full header width, and the row's
        // section height at its scrolled position.
        const QRect rect(0, indicator->sectionViewportPosition(row), indicator->width(), indicator->sectionSize(row));
        // The centre hits the check box; right() - 1 keeps the point one pixel inside the cell's
        // right edge, beside the box.
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                          onCheckBox ? rect.center() : QPoint(rect.right() - 1, rect.center().y()));
    }

    // Runs steps like "+3 k0 e1 -3 A C": select, click a check box, click beside it, deselect, select all,
    // clear.
    static void runSteps(PartsGrid &grid, const QString &steps)
    {
        // Empty parts are skipped, so each step has at least a code character followed by an
        // optional row number.
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            // For 'A' and 'C' the rest is empty and toInt() gives 0, which those cases do not use;
            // "+-1" yields row -1.
            const int row = step.mid(1).toInt();
            switch (step.at(0).unicode()) {
            case '+': grid.selectRow(row); break;
            case '-': grid.deselectRow(row); break;
            case 'k': clickIndicator(grid, row, true); break;
            case 'e': clickIndicator(grid, row, false); break;
            case 'A': grid.selectAll(); break;
            case 'C': grid.clearSelection(); break;
            default: QFAIL("unknown step");
            }
        }
    }

  private slots:
    // Each row gives a step string and the rows that selectedRows() must report afterwards, in
    // order, over five rows numbered 0 to 4.
    void selectionKeepsOrder_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("selected in a mixed order") << "+3 +0 +2" << QList<int>{3, 0, 2};
        QTest::newRow("check boxes in a mixed order") << "k4 k1 k3" << QList<int>{4, 1, 3};
        QTest::newRow("check box again deselects only that row") << "k4 k1 k3 k1" << QList<int>{4, 3};
        QTest::newRow("beside the check box toggles too") << "e2 e0 k4 e2" << QList<int>{0, 4};
        // After +1 +2 the order is {1, 2}; -1 leaves {2}; selecting 1 again appends it, giving {2,
        // 1}.
        QTest::newRow("reselected row goes to the end") << "+1 +2 -1 +1" << QList<int>{2, 1};
        QTest::newRow("selecting twice counts once") << "+2 +2 k0" << QList<int>{2, 0};
        // +4 +2 gives {4, 2}; select all then appends the unselected rows in ascending order, 0, 1
        // and 3.
        QTest::newRow("select all keeps earlier order first") << "+4 +2 A" << QList<int>{4, 2, 0, 1, 3};
        QTest::newRow("select all then deselect one") << "A -2" << QList<int>{0, 1, 3, 4};
        QTest::newRow("select all then untick one") << "A k0" << QList<int>{1, 2, 3, 4};
        // A gives {0..4}; -1 -3 leave {0, 2, 4}; ticking 3 appends it at the end.
        QTest::newRow("select all, drop two, take one back") << "A -1 -3 k3" << QList<int>{0, 2, 4, 3};
        QTest::newRow("clear") << "+1 A C" << QList<int>{};
        // Row 7 lies past the five rows and -1 before them; neither is selected, only row 1.
        QTest::newRow("rows outside the data are ignored") << "+7 +-1 +1" << QList<int>{1};
    }

    void selectionKeepsOrder()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, expected);
        PartsGrid grid;
        // The size gives the header room so every clicked row is on screen.
        grid.resize(700, 400);
        grid.setColumns(partColumns());
        grid.setRows(partFields(), partRows(5));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Created after setup, so only the signals emitted by the steps are counted.
        QSignalSpy changed(&grid, &PartsGrid::selectionChanged);

        runSteps(grid, steps);

        // Order, count, the per-row query and the check state in model column 0 must all agree
        // with the expected list.
        QCOMPARE(grid.selectedRows(), expected);
        QCOMPARE(grid.selectedCount(), expected.size());
        for (int row = 0; row < grid.rowCount(); ++row) {
            QCOMPARE(grid.isRowSelected(row), expected.contains(row));
            const auto check = grid.view()->model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
            QCOMPARE(check, expected.contains(row) ? Qt::Checked : Qt::Unchecked);
        }
        // Every case with a selection left must have emitted selectionChanged at least once; cases
        // that end empty are not checked.
        QVERIFY(!changed.isEmpty() || expected.isEmpty());
    }

    // Replacing the rows drops the selection with a single signal, and selectAll then reaches only
    // the new rows; after clear() there is nothing to select.
    void newRowsClearTheSelection()
    {
        PartsGrid grid;
        grid.setColumns(partColumns());
        grid.setRows(partFields(), partRows(5));
        grid.selectAll();
        // The spy starts after selectAll, so the one signal it counts comes from setRows.
        QSignalSpy changed(&grid, &PartsGrid::selectionChanged);

        grid.setRows(partFields(), partRows(3));
        QCOMPARE(grid.selectedCount(), 0);
        QCOMPARE(changed.count(), 1);
        grid.selectAll();
        QCOMPARE(grid.selectedRows(), (QList<int>{0, 1, 2}));

        grid.clear();
        QCOMPARE(grid.rowCount(), 0);
        QCOMPARE(grid.selectedCount(), 0);
        grid.selectAll();
        QCOMPARE(grid.selectedCount(), 0);
    }

    // Footer texts are kept per column index; an index past the columns, such as 9, is ignored on
    // set and reads back as a null string.
    void footerTexts()
    {
        PartsGrid grid;
        grid.setColumns(partColumns());
        QCOMPARE(grid.footerText(0), QStringLiteral("合计："));
        QCOMPARE(grid.footerText(1), QString());
        QCOMPARE(grid.footerText(2), QStringLiteral("记录数：0"));

        // columnIndex turns the field name into column 2.
        grid.setFooterText(grid.columnIndex(QStringLiteral("PartName")), QStringLiteral("记录数：120"));
        QCOMPARE(grid.footerText(2), QStringLiteral("记录数：120"));
        grid.setFooterText(9, QStringLiteral("x"));
        QCOMPARE(grid.footerText(9), QString());

        // New rows leave the footer as the caller set it.
        grid.setRows(partFields(), partRows(2));
        QCOMPARE(grid.footerText(2), QStringLiteral("记录数：120"));
        // With no columns left, index 0 has no footer to report.
        grid.clearColumns();
        QCOMPARE(grid.footerText(0), QString());
    }

    void readOnly()
    {
        PartsGrid grid;
        grid.setColumns(partColumns());
        grid.setRows(partFields(), partRows(3));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView *view = grid.view();
        // Grid column numbers go through PartsGrid::viewColumn before they index the view's model.
        const QModelIndex cell = view->model()->index(1, PartsGrid::viewColumn(1));
        QVERIFY(!(view->model()->flags(cell) & Qt::ItemIsEditable));
        QVERIFY(!view->model()->setData(cell, QStringLiteral("X")));

        // Double click, then F2, typing and Return: had any editor opened, "X" would be committed.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        view->setCurrentIndex(cell);
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClicks(view, QStringLiteral("X"));
        QTest::keyClick(view, Qt::Key_Return);
        // The cell still holds row 1's part number from partRows().
        QCOMPARE(grid.cellText(1, 1), QStringLiteral("P2"));
        QCOMPARE(grid.fieldValue(1, QStringLiteral("PartNo")).toString(), QStringLiteral("P2"));
    }

    void columnsShowTheRowsFields()
    {
        PartsGrid grid;
        grid.setRows(partFields(), partRows(3));
        // The rows come first; only the first two columns are set, so PartName has no column yet.
        grid.setColumns(partColumns().mid(0, 2));
        QCOMPARE(grid.columnIndex(QStringLiteral("PartName")), -1);

        // A column added after the rows shows the field the rows already hold.
        grid.addColumn({.fieldName = QStringLiteral("PartName"),
                        .title = QStringLiteral("配件名称"),
                        .width = 200,
                        .alignment = Qt::AlignCenter});
        grid.addColumn({.fieldName = QStringLiteral("StockAmount"), .title = QStringLiteral("库存"), .width = 100});
        QCOMPARE(grid.columnCount(), 4);
        QCOMPARE(grid.cellText(2, 2), QStringLiteral("刹车片3"));
        // Row 1's stock is 2.5 × 1, shown as "2.5".
        QCOMPARE(grid.cellText(1, 3), QStringLiteral("2.5"));
        QCOMPARE(grid.columnWidth(2), 200);

        const QAbstractItemModel *model = grid.view()->model();
        QCOMPARE(model->headerData(PartsGrid::viewColumn(2), Qt::Horizontal).toString(), QStringLiteral("配件名称"));
        // Only the horizontal bits are compared, since the alignment role may also carry vertical
        // flags.
        const auto align = [&](int row, int col) {
            return Qt::Alignment(model->index(row, PartsGrid::viewColumn(col)).data(Qt::TextAlignmentRole).toInt()) &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(align(0, 1), Qt::AlignLeft);    // text
        QCOMPARE(align(0, 3), Qt::AlignRight);   // number
        // The column's AlignCenter reduces to AlignHCenter after masking.
        QCOMPARE(align(0, 2), Qt::AlignHCenter); // set by the column
        QCOMPARE(
            Qt::Alignment(model->headerData(PartsGrid::viewColumn(0), Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
            Qt::Alignment(Qt::AlignCenter));

        // Hiding grid column 1 hides its matching view column.
        grid.setColumnVisible(1, false);
        QVERIFY(grid.view()->isColumnHidden(PartsGrid::viewColumn(1)));

        // The value is set by field name and appears in column 2, the column that shows that
        // field.
        grid.setFieldValue(0, QStringLiteral("PartName"), QStringLiteral("已改"));
        QCOMPARE(grid.cellText(0, 2), QStringLiteral("已改"));
    }

    // Rows of another field list put the same field elsewhere: every column finds it by name again.
    void columnsFollowTheRowsFieldList()
    {
        PartsGrid grid;
        grid.setColumns(partColumns());
        grid.setRows(partFields(), partRows(2));
        QCOMPARE(grid.cellText(1, 1), QStringLiteral("P2"));
        // PartNo moves to the third field and PartName to the first; columns 1 and 2 find them by
        // name, giving "Q1" and "盘", while Brand has no column yet stays readable.
        grid.setRows({QStringLiteral("PartName"), QStringLiteral("Brand"), QStringLiteral("PartNo")},
                     {{QStringLiteral("盘"), QStringLiteral("丰田"), QStringLiteral("Q1")}});
        QCOMPARE(grid.cellText(0, 0), QString()); // RowNo: not held
        QCOMPARE(grid.cellText(0, 1), QStringLiteral("Q1"));
        QCOMPARE(grid.cellText(0, 2), QStringLiteral("盘"));
        QCOMPARE(grid.fieldValue(0, QStringLiteral("Brand")).toString(), QStringLiteral("丰田"));
        QVERIFY(grid.fieldValue(0, QStringLiteral("StockAmount")).isNull());
        QVERIFY(grid.fieldValue(0, QStringLiteral("brand")).isNull()); // names are exact
        // Only row 0 exists, so row 1 and row -1 give null.
        QVERIFY(grid.fieldValue(1, QStringLiteral("PartNo")).isNull());
        QVERIFY(grid.fieldValue(-1, QStringLiteral("PartNo")).isNull());
    }

    // A value set for a field the rows do not hold is kept for its row, and the fields held stay where they are.
    void settingAFieldNotHeldAddsIt()
    {
        PartsGrid grid;
        grid.setColumns(partColumns());
        // A fifth column, index 4, whose field is absent from partFields().
        grid.addColumn({.fieldName = QStringLiteral("QelSyncStateDesc"), .title = QStringLiteral("配件状态")});
        grid.setRows(partFields(), partRows(3));
        // The missing field is appended to the end of rowFields(), so the fields already held keep
        // their positions and column 1 still shows "P2".
        grid.setFieldValue(1, QStringLiteral("QelSyncStateDesc"), QStringLiteral("已上架"));
        QCOMPARE(grid.rowFields(), partFields() << QStringLiteral("QelSyncStateDesc"));
        QCOMPARE(grid.fieldValue(1, QStringLiteral("QelSyncStateDesc")).toString(), QStringLiteral("已上架"));
        QCOMPARE(grid.cellText(1, 4), QStringLiteral("已上架"));
        QVERIFY(grid.fieldValue(0, QStringLiteral("QelSyncStateDesc")).isNull());
        QCOMPARE(grid.cellText(2, 4), QString());
        QCOMPARE(grid.cellText(1, 1), QStringLiteral("P2"));
        // The field is held now, so a second row's value adds no further field.
        grid.setFieldValue(2, QStringLiteral("QelSyncStateDesc"), QStringLiteral("未上架"));
        QCOMPARE(grid.rowFields().size(), partFields().size() + 1);
        QCOMPARE(grid.cellText(2, 4), QStringLiteral("未上架"));
        QCOMPARE(grid.cellText(1, 4), QStringLiteral("已上架"));
    }

    // The check boxes stay at the left while the data scrolls sideways, and still tick their rows there.
    void indicatorStaysWhileDataScrollsSideways()
    {
        PartsGrid grid;
        // The columns are 80 + 150 + 200 + 100 = 530 wide, more than 300, so a horizontal scroll
        // bar appears.
        grid.resize(300, 200);
        grid.setColumns(partColumns());
        grid.setRows(partFields(), partRows(5));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QHeaderView *indicator = grid.view()->verticalHeader();
        // The header's left edge in grid coordinates, recorded before scrolling.
        const int indicatorLeft = indicator->mapTo(&grid, QPoint(0, 0)).x();

        QScrollBar *sideways = grid.view()->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        sideways->setValue(sideways->maximum());
        // A negative viewport position means column 0 has scrolled off to the left.
        QVERIFY(grid.view()->columnViewportPosition(PartsGrid::viewColumn(0)) < 0); // the first column went left

        QVERIFY(indicator->isVisible());
        QCOMPARE(indicator->mapTo(&grid, QPoint(0, 0)).x(), indicatorLeft);
        // The header ends at or before the data viewport's left edge.
        QVERIFY(indicatorLeft + indicator->width() <= grid.view()->viewport()->mapTo(&grid, QPoint(0, 0)).x());
        runSteps(grid, QStringLiteral("k3 e1"));
        QCOMPARE(grid.selectedRows(), (QList<int>{3, 1}));
    }

    // New columns over the same rows: the selected rows stay selected, in their order, and highlighted.
    void selectionOutlivesNewColumns()
    {
        PartsGrid grid;
        grid.setColumns(partColumns());
        grid.setRows(partFields(), partRows(5));
        runSteps(grid, QStringLiteral("+3 +0 +4"));
        QSignalSpy changed(&grid, &PartsGrid::selectionChanged);

        // Fewer columns over the same rows: the selection order stays {3, 0, 4} and no signal is
        // emitted.
        grid.setColumns(partColumns().mid(0, 2));
        QCOMPARE(grid.selectedRows(), (QList<int>{3, 0, 4}));
        const QItemSelectionModel *highlight = grid.view()->selectionModel();
        for (int row = 0; row < grid.rowCount(); ++row)
            QCOMPARE(highlight->isRowSelected(row), row != 1 && row != 2);
        QCOMPARE(changed.count(), 0);
    }

    // The grid shows the model it is given: rows, footer and checks made through the model are what it shows
    // and answers, rows the dealer selects are checked in the model in their order, and when the model goes
    // the grid shows its own again.
    void gridShowsTheModelItIsGiven()
    {
        // The unique_ptr lets the test destroy the model while the grid still lives.
        auto parts = std::make_unique<PartsTableModel>();
        parts->setColumns(partColumns());
        parts->setRows(partFields(), partRows(5));
        // A check made in the model before it is handed over shows up as a selection.
        parts->setChecked(4, true);
        PartsGrid grid;
        grid.setRows(partFields(), partRows(2)); // the grid's own rows, left behind
        grid.setPartsModel(parts.get());
        QCOMPARE(grid.rowCount(), 5);
        QCOMPARE(grid.cellText(3, 1), QStringLiteral("P4"));
        QCOMPARE(grid.selectedRows(), QList<int>{4});
        QVERIFY(grid.view()->selectionModel()->isRowSelected(4));
        QSignalSpy changed(&grid, &PartsGrid::selectionChanged);

        // Starting from {4}: checking 1 gives {4, 1}, selecting 0 gives {4, 1, 0}, and unchecking
        // 4 leaves {1, 0}, one signal per change.
        parts->setChecked(1, true);
        grid.selectRow(0);
        parts->setChecked(4, false);
        QCOMPARE(parts->checkedRows(), (QList<int>{1, 0}));
        QCOMPARE(grid.selectedRows(), parts->checkedRows());
        const QItemSelectionModel *highlight = grid.view()->selectionModel();
        for (int row = 0; row < grid.rowCount(); ++row)
            QCOMPARE(highlight->isRowSelected(row), row <= 1);
        QCOMPARE(changed.count(), 3);

        parts->setFooterText(2, QStringLiteral("记录数：5"));
        QCOMPARE(grid.footerText(2), QStringLiteral("记录数：5"));
        // An edit made through the grid lands in the given model.
        grid.setFieldValue(2, QStringLiteral("PartName"), QStringLiteral("已改"));
        QCOMPARE(parts->cellText(2, 2), QStringLiteral("已改"));

        // Once the model is destroyed, the grid shows its own two rows again, with nothing
        // selected.
        parts.reset();
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(grid.selectedCount(), 0);
        grid.selectRow(1);
        QCOMPARE(grid.selectedRows(), QList<int>{1});
    }

    void copyPutsSelectedRowsOnTheClipboard()
    {
        PartsGrid grid;
        grid.setColumns(partColumns().mid(0, 3));
        grid.setRows(partFields(), partRows(3));
        // Rows 2 and 0 are selected in that order, and the clipboard lists them in the same order.
        grid.selectRow(2);
        grid.selectRow(0);
        QTest::keySequence(grid.view(), QKeySequence::Copy);
        // Cells are joined by tabs and rows by newlines, with no newline at the end.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("3\tP3\t刹车片3\n1\tP1\t刹车片1"));
    }
};

VANTREL_TEST_MAIN(TestPartsGrid)
#include "test_parts_grid.moc"
