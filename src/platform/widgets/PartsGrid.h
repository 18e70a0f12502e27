#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <vector>

// A column defined by code. An empty Alignment keeps the field's default: numbers right, text left.
struct GridColumn {
    QString fieldName = {};
    QString title = {};
    int width = 64;
    Qt::Alignment alignment = {};
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    bool visible = true;
    QString footerText = {};
    Qt::Alignment footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
};

class PartsGridModel;
class PartsGridView;
class PartsGridFooter;

// A row of the grid: one value per field of the grid's field list, in its order.
using GridRow = QVector<QVariant>;

// Read-only grid of rows: a check box per row in the indicator column, which stays at the left while the
// data scrolls sideways, several selected rows kept in the order the dealer selected them, a footer strip with
// a text per column and alternate row colours.
// Selected rows are row indexes; replacing the rows clears the selection.
class PartsGrid : public QWidget
{
    Q_OBJECT

  public:
    explicit PartsGrid(QWidget *parent = nullptr);
    ~PartsGrid() override;

    // ---- columns ----
    void setColumns(const QList<GridColumn> &columns);
    void addColumn(const GridColumn &column);
    void clearColumns();
    const QList<GridColumn> &columns() const;
    int columnCount() const;
    int columnIndex(const QString &fieldName) const; // -1 when the grid has no such column
    int columnWidth(int col) const;                  // the width shown (the dealer may resize)
    void setColumnVisible(int col, bool visible);
    QString footerText(int col) const;
    void setFooterText(int col, const QString &text);

    // ---- data ----
    // Every row holds one value per name of fields, in that order; a row may hold more fields than the grid
    // shows, so a column added later shows the rows already held. Field names are exact.
    void setRows(const QStringList &fields, const QList<GridRow> &rows);
    void clear(); // no rows: the grid is empty
    const QStringList &rowFields() const;
    const QList<GridRow> &rows() const;
    int rowCount() const;
    QVariant fieldValue(int row, const QString &fieldName) const; // null for a field the rows do not hold
    // A field the rows do not hold yet is added after the others, so the places of the rest stay.
    void setFieldValue(int row, const QString &fieldName, const QVariant &value);
    QString cellText(int row, int col) const; // the text shown in a cell of a defined column

    // ---- selection, in the order the rows were selected ----
    QList<int> selectedRows() const;
    int selectedCount() const;
    bool isRowSelected(int row) const;
    void selectRow(int row);
    void deselectRow(int row);
    void selectAll();
    void clearSelection();
    int currentRow() const; // -1 when no row is current

    QTableView *view() const;
    // Model column of a defined column: model column 0 holds the check states the indicator column shows.
    static int viewColumn(int col) { return col + 1; }

  signals:
    void selectionChanged();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void applyColumnLayout();
    void fitRowsToFont();
    void syncSelection(const QItemSelection &selected, const QItemSelection &deselected);
    void copySelectionToClipboard() const;

    PartsGridModel *m_model;
    PartsGridView *m_view;
    PartsGridFooter *m_footer;
    QList<int> m_selected;          // in the order the rows were selected
    std::vector<bool> m_isSelected; // per row: whether it is in m_selected
};
