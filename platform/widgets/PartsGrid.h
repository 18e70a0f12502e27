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
    QString FieldName = {};
    QString Title = {};
    int Width = 64;
    Qt::Alignment Alignment = {};
    Qt::Alignment TitleAlignment = Qt::AlignCenter;
    bool Visible = true;
    QString FooterText = {};
    Qt::Alignment FooterAlignment = Qt::AlignRight | Qt::AlignVCenter;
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
    void SetColumns(const QList<GridColumn> &columns);
    void AddColumn(const GridColumn &column);
    void ClearColumns();
    const QList<GridColumn> &Columns() const;
    int ColumnCount() const;
    int ColumnIndex(const QString &fieldName) const; // -1 when the grid has no such column
    int ColumnWidth(int col) const;                  // the width shown (the dealer may resize)
    void SetColumnVisible(int col, bool visible);
    QString FooterText(int col) const;
    void SetFooterText(int col, const QString &text);

    // ---- data ----
    // Every row holds one value per name of fields, in that order; a row may hold more fields than the grid
    // shows, so a column added later shows the rows already held. Field names are exact.
    void SetRows(const QStringList &fields, const QList<GridRow> &rows);
    void Clear(); // no rows: the grid is empty
    const QStringList &RowFields() const;
    const QList<GridRow> &Rows() const;
    int RowCount() const;
    QVariant FieldValue(int row, const QString &fieldName) const; // null for a field the rows do not hold
    // A field the rows do not hold yet is added after the others, so the places of the rest stay.
    void SetFieldValue(int row, const QString &fieldName, const QVariant &value);
    QString CellText(int row, int col) const; // the text shown in a cell of a defined column

    // ---- selection, in the order the rows were selected ----
    QList<int> SelectedRows() const;
    int SelectedCount() const;
    bool IsRowSelected(int row) const;
    void SelectRow(int row);
    void DeselectRow(int row);
    void SelectAll();
    void ClearSelection();
    int CurrentRow() const; // -1 when no row is current

    QTableView *View() const;
    // Model column of a defined column: model column 0 holds the check states the indicator column shows.
    static int ViewColumn(int col) { return col + 1; }

  signals:
    void SelectionChanged();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ApplyColumnLayout();
    void FitRowsToFont();
    void SyncSelection(const QItemSelection &selected, const QItemSelection &deselected);
    void CopySelectionToClipboard() const;

    PartsGridModel *m_model;
    PartsGridView *m_view;
    PartsGridFooter *m_footer;
    QList<int> m_selected;          // in the order the rows were selected
    std::vector<bool> m_isSelected; // per row: whether it is in m_selected
};
