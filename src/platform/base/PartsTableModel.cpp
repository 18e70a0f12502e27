/*
 * A table model over rows of QVariant values placed by field name. m_fieldIndex maps each name to
 * its place in a row, and indexColumns turns each column's field name into that place in
 * m_columnFields. Both must be rebuilt whenever the columns or the fields change. Model column 0
 * reports the check state from m_isChecked, and m_checked keeps the same rows in the order they
 * were checked. setRows and clear empty both of these, while changeChecks keeps them in step.
 */
#include "platform/base/PartsTableModel.h"

#include <algorithm>

namespace
{
// Only these stored types count as numbers for the default right alignment; a string of digits
// stays left.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}
} // namespace

PartsTableModel::PartsTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void PartsTableModel::setColumns(const QList<GridColumn> &columns)
{
    // A reset, because the column count changes; the field mapping is rebuilt before views are
    // told to read again.
    beginResetModel();
    m_columns = columns;
    indexColumns();
    endResetModel();
    emit columnsChanged();
}

void PartsTableModel::setColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= m_columns.size())
        return;
    // Only the flag and the signal change; the model still reports the column, and hiding it is
    // left to the view.
    m_columns[col].visible = visible;
    emit columnVisibilityChanged(col, visible);
}

QString PartsTableModel::footerText(int col) const
{
    return col >= 0 && col < m_columns.size() ? m_columns.at(col).footerText : QString();
}

void PartsTableModel::setFooterText(int col, const QString &text)
{
    if (col < 0 || col >= m_columns.size())
        return;
    m_columns[col].footerText = text;
    emit footerChanged();
}

void PartsTableModel::setRows(const QStringList &fields, const QList<GridRow> &rows)
{
    beginResetModel();
    setFields(fields);
    m_rows = rows;
    m_checked.clear();
    // Every new row starts unchecked, and checksChanged with two empty lists tells listeners the
    // checks were reset.
    m_isChecked.assign(rows.size(), false);
    endResetModel();
    emit checksChanged({}, {});
}

void PartsTableModel::clear()
{
    // Keeps the field list, so the columns stay mapped to their fields while no rows are held.
    setRows(m_fields, {});
}

QVariant PartsTableModel::fieldValue(int row, const QString &fieldName) const
{
    // An unknown field gives index -1, and QVector::value returns a null QVariant for it, as it
    // does for a row too short to hold the field.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(m_fieldIndex.value(fieldName, -1)) : QVariant();
}

void PartsTableModel::setFieldValue(int row, const QString &fieldName, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    int field = m_fieldIndex.value(fieldName, -1);
    // addField rebuilds the column mapping without a reset, so a column already naming this field
    // starts to show it.
    if (field < 0)
        field = addField(fieldName);
    GridRow &values = m_rows[row];
    // Rows held before a field was added are shorter: their value of it is missing.
    if (values.size() <= field)
        values.resize(field + 1);
    values[field] = value;
    // Model columns 1 to definedColumnCount are the defined ones: with 3 columns this signals from
    // index(row, 1) to index(row, 3).
    if (!m_columns.isEmpty())
        emit dataChanged(index(row, modelColumn(0)), index(row, definedColumnCount()));
}

QString PartsTableModel::cellText(int row, int col) const
{
    // col is a defined column, so cellText(row, 0) reads model column 1.
    return data(index(row, modelColumn(col)), Qt::DisplayRole).toString();
}

void PartsTableModel::setChecked(int row, bool checked)
{
    checked ? changeChecks({row}, {}) : changeChecks({}, {row});
}

void PartsTableModel::changeChecks(const QList<int> &checked, const QList<int> &unchecked)
{
    // Membership is kept per row beside the ordered list, so checking or unchecking every row of a large
    // grid takes one pass, not a search of the list for each row.
    const int rows = int(m_rows.size());
    // The signalled span runs from the lowest to the highest changed row, and takes in the
    // unchanged rows between them.
    int first = rows, last = -1;
    const auto note = [&first, &last](int row) {
        first = std::min(first, row);
        last = std::max(last, row);
    };
    bool removed = false;
    // Unchecking runs first, so a row in both lists is rechecked at the end of the order. For
    // example, with {2, 5} checked, changeChecks({2}, {2}) leaves the order {5, 2}.
    for (int row : unchecked)
        if (row >= 0 && row < rows && m_isChecked[row]) {
            m_isChecked[row] = false;
            removed = true;
            note(row);
        }
    if (removed)
        m_checked.removeIf([this](int row) { return !m_isChecked[row]; });
    bool added = false;
    for (int row : checked)
        if (row >= 0 && row < rows && !m_isChecked[row]) {
            m_isChecked[row] = true;
            m_checked.append(row);
            added = true;
            note(row);
        }
    // When nothing changed, no signal is sent.
    if (!removed && !added)
        return;
    emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
    // The lists go out as given, including rows that were skipped.
    emit checksChanged(checked, unchecked);
}

int PartsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PartsTableModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the check column at 0.
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

Qt::ItemFlags PartsTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No cell is ItemIsEditable; only column 0 can be checked.
    return index.column() == 0 ? f | Qt::ItemIsUserCheckable : f;
}

QVariant PartsTableModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty value, whatever the role.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (index.column() == 0)
        return role == Qt::CheckStateRole ? QVariant(isChecked(index.row()) ? Qt::Checked : Qt::Unchecked) : QVariant();
    const GridColumn &column = m_columns.at(index.column() - 1);
    // A column whose field is missing (-1) or a short row yields a null value, which displays as
    // empty text.
    const QVariant value = m_rows.at(index.row()).value(m_columnFields.at(index.column() - 1));
    switch (role) {
    case Qt::DisplayRole: return value.isNull() ? QString() : value.toString();
    case Qt::TextAlignmentRole: {
        // A column's own horizontal alignment overrides the numeric default; cells are always
        // centred vertically.
        const Qt::Alignment horizontal = column.alignment & Qt::AlignHorizontal_Mask;
        if (horizontal)
            return int(horizontal | Qt::AlignVCenter);
        return int((isNumber(value) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default: return {};
    }
}

bool PartsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Qt::PartiallyChecked counts as unchecked.
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

QVariant PartsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 0, the check column, has no title.
    if (orientation != Qt::Horizontal || section <= 0 || section > m_columns.size())
        return {};
    const GridColumn &column = m_columns.at(section - 1);
    if (role == Qt::DisplayRole)
        return column.title;
    if (role == Qt::TextAlignmentRole)
        return int(column.titleAlignment);
    return {};
}

void PartsTableModel::setFields(const QStringList &fields)
{
    // An unchanged field list keeps both mappings as they are.
    if (fields == m_fields)
        return;
    m_fields = fields;
    m_fieldIndex.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields.at(i), i);
    indexColumns();
}

int PartsTableModel::addField(const QString &name)
{
    // Appended without a reset: rows already held stay shorter until setFieldValue fills this
    // field in.
    m_fields.append(name);
    m_fieldIndex.insert(name, int(m_fields.size()) - 1);
    indexColumns();
    return int(m_fields.size()) - 1;
}

void PartsTableModel::indexColumns()
{
    // A column's field is found once, not for every cell painted.
    m_columnFields.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_columnFields[i] = m_fieldIndex.value(m_columns.at(i).fieldName, -1);
}
