#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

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

// A row of parts: one value per field of the model's field list, in its order.
using GridRow = QVector<QVariant>;

// The parts a form shows and uploads: rows that share one list of field names, the columns that show them
// with the figures under each, and the rows checked for the upload, in the order they were checked (the
// order their items go up in). Model column 0 holds the check states; defined column c is model column c + 1.
// Checked rows are row indexes; new rows start with none checked.
class PartsTableModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    explicit PartsTableModel(QObject *parent = nullptr);

    static int modelColumn(int col) { return col + 1; }

    // ---- columns ----
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    int definedColumnCount() const { return int(m_columns.size()); }
    void setColumnVisible(int col, bool visible);
    QString footerText(int col) const;
    void setFooterText(int col, const QString &text);

    // ---- rows ----
    // Every row holds one value per name of fields, in that order; a row may hold more fields than the
    // columns show, so a column added later shows the rows already held. Field names are exact.
    void setRows(const QStringList &fields, const QList<GridRow> &rows);
    void clear(); // no rows
    const QStringList &rowFields() const { return m_fields; }
    const QList<GridRow> &rows() const { return m_rows; }
    QVariant fieldValue(int row, const QString &fieldName) const; // null for a field the rows do not hold
    // A field the rows do not hold yet is added after the others, so the places of the rest stay.
    void setFieldValue(int row, const QString &fieldName, const QVariant &value);
    QString cellText(int row, int col) const; // the text shown in a cell of a defined column

    // ---- checked rows, in the order they were checked ----
    const QList<int> &checkedRows() const { return m_checked; }
    int checkedCount() const { return int(m_checked.size()); }
    bool isChecked(int row) const { return row >= 0 && row < int(m_isChecked.size()) && m_isChecked[row]; }
    void setChecked(int row, bool checked);
    // Unchecks the rows of unchecked, then checks those of checked in their order; rows outside the data and
    // rows already in the state asked for are passed over.
    void changeChecks(const QList<int> &checked, const QList<int> &unchecked);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Ticking a check box checks its row, unticking unchecks it; no other cell can be changed.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // Rows were checked or unchecked: the rows of the change that did it, some of which may have been in
    // the state asked for already (both lists empty: new rows, none checked).
    void checksChanged(const QList<int> &checked, const QList<int> &unchecked);
    // New columns: the rows and their checks stay.
    void columnsChanged();
    void footerChanged();
    void columnVisibilityChanged(int col, bool visible);

  private:
    void setFields(const QStringList &fields);
    int addField(const QString &name);
    void indexColumns();

    QList<GridColumn> m_columns;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    QList<int> m_columnFields; // per column: its field's place in the rows, -1 for none
    QList<GridRow> m_rows;
    QList<int> m_checked;          // in the order the rows were checked
    std::vector<bool> m_isChecked; // per row: whether it is in m_checked
};
