#include "platform/widgets/PartsGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace
{
QStringList PartFields()
{
    return {QStringLiteral("RowNo"), QStringLiteral("PartNo"), QStringLiteral("PartName"),
            QStringLiteral("StockAmount")};
}

// Rows of PartFields().
QList<GridRow> PartRows(int count)
{
    QList<GridRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({i + 1, QStringLiteral("P%1").arg(i + 1), QStringLiteral("刹车片%1").arg(i + 1), 2.5 * i});
    return rows;
}

QList<GridColumn> PartColumns()
{
    return {{.FieldName = QStringLiteral("RowNo"),
             .Title = QStringLiteral("行号"),
             .Width = 80,
             .FooterText = QStringLiteral("合计：")},
            {.FieldName = QStringLiteral("PartNo"), .Title = QStringLiteral("配件编码"), .Width = 150},
            {.FieldName = QStringLiteral("PartName"),
             .Title = QStringLiteral("配件名称"),
             .Width = 200,
             .FooterText = QStringLiteral("记录数：0")},
            {.FieldName = QStringLiteral("StockAmount"), .Title = QStringLiteral("库存"), .Width = 100}};
}
} // namespace

class TestPartsGrid : public QObject
{
    Q_OBJECT

  private:
    // Clicks the indicator cell of a row the way the dealer does: on its check box or beside it.
    static void ClickIndicator(PartsGrid &grid, int row, bool onCheckBox)
    {
        const QHeaderView *indicator = grid.View()->verticalHeader();
        const QRect rect(0, indicator->sectionViewportPosition(row), indicator->width(), indicator->sectionSize(row));
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                          onCheckBox ? rect.center() : QPoint(rect.right() - 1, rect.center().y()));
    }

    // Runs steps like "+3 k0 e1 -3 A C": select, click a check box, click beside it, deselect, select all,
    // clear.
    static void RunSteps(PartsGrid &grid, const QString &steps)
    {
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            const int row = step.mid(1).toInt();
            switch (step.at(0).unicode()) {
            case '+': grid.SelectRow(row); break;
            case '-': grid.DeselectRow(row); break;
            case 'k': ClickIndicator(grid, row, true); break;
            case 'e': ClickIndicator(grid, row, false); break;
            case 'A': grid.SelectAll(); break;
            case 'C': grid.ClearSelection(); break;
            default: QFAIL("unknown step");
            }
        }
    }

  private slots:
    void SelectionKeepsOrder_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("selected in a mixed order") << "+3 +0 +2" << QList<int>{3, 0, 2};
        QTest::newRow("check boxes in a mixed order") << "k4 k1 k3" << QList<int>{4, 1, 3};
        QTest::newRow("check box again deselects only that row") << "k4 k1 k3 k1" << QList<int>{4, 3};
        QTest::newRow("beside the check box toggles too") << "e2 e0 k4 e2" << QList<int>{0, 4};
        QTest::newRow("reselected row goes to the end") << "+1 +2 -1 +1" << QList<int>{2, 1};
        QTest::newRow("selecting twice counts once") << "+2 +2 k0" << QList<int>{2, 0};
        QTest::newRow("select all keeps earlier order first") << "+4 +2 A" << QList<int>{4, 2, 0, 1, 3};
        QTest::newRow("select all then deselect one") << "A -2" << QList<int>{0, 1, 3, 4};
        QTest::newRow("select all then untick one") << "A k0" << QList<int>{1, 2, 3, 4};
        QTest::newRow("select all, drop two, take one back") << "A -1 -3 k3" << QList<int>{0, 2, 4, 3};
        QTest::newRow("clear") << "+1 A C" << QList<int>{};
        QTest::newRow("rows outside the data are ignored") << "+7 +-1 +1" << QList<int>{1};
    }

    void SelectionKeepsOrder()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, expected);
        PartsGrid grid;
        grid.resize(700, 400);
        grid.SetColumns(PartColumns());
        grid.SetRows(PartFields(), PartRows(5));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy changed(&grid, &PartsGrid::SelectionChanged);

        RunSteps(grid, steps);

        QCOMPARE(grid.SelectedRows(), expected);
        QCOMPARE(grid.SelectedCount(), expected.size());
        for (int row = 0; row < grid.RowCount(); ++row) {
            QCOMPARE(grid.IsRowSelected(row), expected.contains(row));
            const auto check = grid.View()->model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
            QCOMPARE(check, expected.contains(row) ? Qt::Checked : Qt::Unchecked);
        }
        QVERIFY(!changed.isEmpty() || expected.isEmpty());
    }

    void NewRowsClearTheSelection()
    {
        PartsGrid grid;
        grid.SetColumns(PartColumns());
        grid.SetRows(PartFields(), PartRows(5));
        grid.SelectAll();
        QSignalSpy changed(&grid, &PartsGrid::SelectionChanged);

        grid.SetRows(PartFields(), PartRows(3));
        QCOMPARE(grid.SelectedCount(), 0);
        QCOMPARE(changed.count(), 1);
        grid.SelectAll();
        QCOMPARE(grid.SelectedRows(), (QList<int>{0, 1, 2}));

        grid.Clear();
        QCOMPARE(grid.RowCount(), 0);
        QCOMPARE(grid.SelectedCount(), 0);
        grid.SelectAll();
        QCOMPARE(grid.SelectedCount(), 0);
    }

    void FooterTexts()
    {
        PartsGrid grid;
        grid.SetColumns(PartColumns());
        QCOMPARE(grid.FooterText(0), QStringLiteral("合计："));
        QCOMPARE(grid.FooterText(1), QString());
        QCOMPARE(grid.FooterText(2), QStringLiteral("记录数：0"));

        grid.SetFooterText(grid.ColumnIndex(QStringLiteral("PartName")), QStringLiteral("记录数：120"));
        QCOMPARE(grid.FooterText(2), QStringLiteral("记录数：120"));
        grid.SetFooterText(9, QStringLiteral("x"));
        QCOMPARE(grid.FooterText(9), QString());

        // New rows leave the footer as the caller set it.
        grid.SetRows(PartFields(), PartRows(2));
        QCOMPARE(grid.FooterText(2), QStringLiteral("记录数：120"));
        grid.ClearColumns();
        QCOMPARE(grid.FooterText(0), QString());
    }

    void ReadOnly()
    {
        PartsGrid grid;
        grid.SetColumns(PartColumns());
        grid.SetRows(PartFields(), PartRows(3));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView *view = grid.View();
        const QModelIndex cell = view->model()->index(1, PartsGrid::ViewColumn(1));
        QVERIFY(!(view->model()->flags(cell) & Qt::ItemIsEditable));
        QVERIFY(!view->model()->setData(cell, QStringLiteral("X")));

        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        view->setCurrentIndex(cell);
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClicks(view, QStringLiteral("X"));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(grid.CellText(1, 1), QStringLiteral("P2"));
        QCOMPARE(grid.FieldValue(1, QStringLiteral("PartNo")).toString(), QStringLiteral("P2"));
    }

    void ColumnsShowTheRowsFields()
    {
        PartsGrid grid;
        grid.SetRows(PartFields(), PartRows(3));
        grid.SetColumns(PartColumns().mid(0, 2));
        QCOMPARE(grid.ColumnIndex(QStringLiteral("PartName")), -1);

        // A column added after the rows shows the field the rows already hold.
        grid.AddColumn({.FieldName = QStringLiteral("PartName"),
                        .Title = QStringLiteral("配件名称"),
                        .Width = 200,
                        .Alignment = Qt::AlignCenter});
        grid.AddColumn({.FieldName = QStringLiteral("StockAmount"), .Title = QStringLiteral("库存"), .Width = 100});
        QCOMPARE(grid.ColumnCount(), 4);
        QCOMPARE(grid.CellText(2, 2), QStringLiteral("刹车片3"));
        QCOMPARE(grid.CellText(1, 3), QStringLiteral("2.5"));
        QCOMPARE(grid.ColumnWidth(2), 200);

        const QAbstractItemModel *model = grid.View()->model();
        QCOMPARE(model->headerData(PartsGrid::ViewColumn(2), Qt::Horizontal).toString(), QStringLiteral("配件名称"));
        const auto align = [&](int row, int col) {
            return Qt::Alignment(model->index(row, PartsGrid::ViewColumn(col)).data(Qt::TextAlignmentRole).toInt()) &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(align(0, 1), Qt::AlignLeft);    // text
        QCOMPARE(align(0, 3), Qt::AlignRight);   // number
        QCOMPARE(align(0, 2), Qt::AlignHCenter); // set by the column
        QCOMPARE(
            Qt::Alignment(model->headerData(PartsGrid::ViewColumn(0), Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
            Qt::Alignment(Qt::AlignCenter));

        grid.SetColumnVisible(1, false);
        QVERIFY(grid.View()->isColumnHidden(PartsGrid::ViewColumn(1)));

        grid.SetFieldValue(0, QStringLiteral("PartName"), QStringLiteral("已改"));
        QCOMPARE(grid.CellText(0, 2), QStringLiteral("已改"));
    }

    // Rows of another field list put the same field elsewhere: every column finds it by name again.
    void ColumnsFollowTheRowsFieldList()
    {
        PartsGrid grid;
        grid.SetColumns(PartColumns());
        grid.SetRows(PartFields(), PartRows(2));
        QCOMPARE(grid.CellText(1, 1), QStringLiteral("P2"));
        grid.SetRows({QStringLiteral("PartName"), QStringLiteral("Brand"), QStringLiteral("PartNo")},
                     {{QStringLiteral("盘"), QStringLiteral("丰田"), QStringLiteral("Q1")}});
        QCOMPARE(grid.CellText(0, 0), QString()); // RowNo: not held
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("Q1"));
        QCOMPARE(grid.CellText(0, 2), QStringLiteral("盘"));
        QCOMPARE(grid.FieldValue(0, QStringLiteral("Brand")).toString(), QStringLiteral("丰田"));
        QVERIFY(grid.FieldValue(0, QStringLiteral("StockAmount")).isNull());
        QVERIFY(grid.FieldValue(0, QStringLiteral("brand")).isNull()); // names are exact
        QVERIFY(grid.FieldValue(1, QStringLiteral("PartNo")).isNull());
        QVERIFY(grid.FieldValue(-1, QStringLiteral("PartNo")).isNull());
    }

    // A value set for a field the rows do not hold is kept for its row, and the fields held stay where they are.
    void SettingAFieldNotHeldAddsIt()
    {
        PartsGrid grid;
        grid.SetColumns(PartColumns());
        grid.AddColumn({.FieldName = QStringLiteral("QelSyncStateDesc"), .Title = QStringLiteral("配件状态")});
        grid.SetRows(PartFields(), PartRows(3));
        grid.SetFieldValue(1, QStringLiteral("QelSyncStateDesc"), QStringLiteral("已上架"));
        QCOMPARE(grid.RowFields(), PartFields() << QStringLiteral("QelSyncStateDesc"));
        QCOMPARE(grid.FieldValue(1, QStringLiteral("QelSyncStateDesc")).toString(), QStringLiteral("已上架"));
        QCOMPARE(grid.CellText(1, 4), QStringLiteral("已上架"));
        QVERIFY(grid.FieldValue(0, QStringLiteral("QelSyncStateDesc")).isNull());
        QCOMPARE(grid.CellText(2, 4), QString());
        QCOMPARE(grid.CellText(1, 1), QStringLiteral("P2"));
        grid.SetFieldValue(2, QStringLiteral("QelSyncStateDesc"), QStringLiteral("未上架"));
        QCOMPARE(grid.RowFields().size(), PartFields().size() + 1);
        QCOMPARE(grid.CellText(2, 4), QStringLiteral("未上架"));
        QCOMPARE(grid.CellText(1, 4), QStringLiteral("已上架"));
    }

    // The check boxes stay at the left while the data scrolls sideways, and still tick their rows there.
    void IndicatorStaysWhileDataScrollsSideways()
    {
        PartsGrid grid;
        grid.resize(300, 200);
        grid.SetColumns(PartColumns());
        grid.SetRows(PartFields(), PartRows(5));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QHeaderView *indicator = grid.View()->verticalHeader();
        const int indicatorLeft = indicator->mapTo(&grid, QPoint(0, 0)).x();

        QScrollBar *sideways = grid.View()->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        sideways->setValue(sideways->maximum());
        QVERIFY(grid.View()->columnViewportPosition(PartsGrid::ViewColumn(0)) < 0); // the first column went left

        QVERIFY(indicator->isVisible());
        QCOMPARE(indicator->mapTo(&grid, QPoint(0, 0)).x(), indicatorLeft);
        QVERIFY(indicatorLeft + indicator->width() <= grid.View()->viewport()->mapTo(&grid, QPoint(0, 0)).x());
        RunSteps(grid, QStringLiteral("k3 e1"));
        QCOMPARE(grid.SelectedRows(), (QList<int>{3, 1}));
    }

    // New columns over the same rows: the selected rows stay selected, in their order, and highlighted.
    void SelectionOutlivesNewColumns()
    {
        PartsGrid grid;
        grid.SetColumns(PartColumns());
        grid.SetRows(PartFields(), PartRows(5));
        RunSteps(grid, QStringLiteral("+3 +0 +4"));
        QSignalSpy changed(&grid, &PartsGrid::SelectionChanged);

        grid.SetColumns(PartColumns().mid(0, 2));
        QCOMPARE(grid.SelectedRows(), (QList<int>{3, 0, 4}));
        const QItemSelectionModel *highlight = grid.View()->selectionModel();
        for (int row = 0; row < grid.RowCount(); ++row)
            QCOMPARE(highlight->isRowSelected(row), row != 1 && row != 2);
        QCOMPARE(changed.count(), 0);
    }

    void CopyPutsSelectedRowsOnTheClipboard()
    {
        PartsGrid grid;
        grid.SetColumns(PartColumns().mid(0, 3));
        grid.SetRows(PartFields(), PartRows(3));
        grid.SelectRow(2);
        grid.SelectRow(0);
        QTest::keySequence(grid.View(), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("3\tP3\t刹车片3\n1\tP1\t刹车片1"));
    }
};

QTEST_MAIN(TestPartsGrid)
#include "test_parts_grid.moc"
