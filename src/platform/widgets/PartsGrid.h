#pragma once

#include "platform/base/PartsTableModel.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QWidget>

class PartsGridView;
class PartsGridFooter;

// Read-only view of a parts model: a check box per row in the indicator column, which stays at the left while
// the data scrolls sideways, the highlighted rows being the model's checked rows (several, in the order the
// dealer selected them), a footer strip with the model's text per column and alternate row colours.
// The grid shows a model of its own until its form hands it the form's (setPartsModel); what it is asked
// about rows, columns and selection it reads from the model it shows. Selected rows are row indexes;
// replacing the rows clears the selection.
class PartsGrid : public QWidget
{
    Q_OBJECT

  public:
    explicit PartsGrid(QWidget *parent = nullptr);
    ~PartsGrid() override;

    // The model shown from now on; it stays its owner's. When it goes, the grid shows its own model again.
    void setPartsModel(PartsTableModel *model);
    PartsTableModel *partsModel() const { return m_model; }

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

    // ---- data (see PartsTableModel) ----
    void setRows(const QStringList &fields, const QList<GridRow> &rows);
    void clear(); // no rows: the grid is empty
    const QStringList &rowFields() const;
    const QList<GridRow> &rows() const;
    int rowCount() const;
    QVariant fieldValue(int row, const QString &fieldName) const; // null for a field the rows do not hold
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
    void setCurrentRow(int row);

    QTableView *view() const;
    // Model column of a defined column: model column 0 holds the check states the indicator column shows.
    static int viewColumn(int col) { return PartsTableModel::modelColumn(col); }

  signals:
    void selectionChanged();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void applyColumnLayout();
    void fitRowsToFont();
    void checkSelectedRows(const QItemSelection &selected, const QItemSelection &deselected);
    void highlightChecks(const QList<int> &checked, const QList<int> &unchecked);
    void highlightAllChecks();
    void copySelectionToClipboard() const;

    PartsTableModel *m_ownModel;
    PartsTableModel *m_model = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    PartsGridView *m_view;
    PartsGridFooter *m_footer;
    bool m_syncing = false; // the view's highlight and the model's checks are being brought together
};
