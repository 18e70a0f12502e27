/*
 * Builds a read-only multi-select grid from a table model, a QTableView, a check-box row header
 * and a painted footer strip. The model holds the column definitions and rows of field values, and
 * finds each column's field place once. Model column 0 carries only check states; it is hidden in
 * the view and drawn by the indicator header. The view's selection model holds the selection, and
 * SyncSelection mirrors each change into an ordered row list and a per-row flag vector that the
 * model reads by reference. Ticking a box runs setData, OnCheck, SelectRow, the selection model,
 * SyncSelection and then dataChanged.
 */
#include "platform/widgets/PartsGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace
{
// The light blue that shades every other row, as in the dealer's other tools.
const QColor AlternateRowColor(215, 228, 242);
// Fixed pixel width of the row header that holds the check boxes.
constexpr int IndicatorWidth = 26;

// Only numeric variant types count, so a number stored as a QString aligns left like text.
bool IsNumber(const QVariant &value)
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

// The rows and the column definitions; model column 0 is the indicator with the selection check box.
class PartsGridModel : public QAbstractTableModel
{
  public:
    // Keeps a reference to the grid's flag vector, not a copy, so the check states it reports
    // follow the grid's selection without being told.
    PartsGridModel(const std::vector<bool> &selected, QObject *parent)
        : QAbstractTableModel(parent), m_selected(selected)
    {
    }

    QList<GridColumn> Columns;
    QList<GridRow> Rows;
    // Called by setData when a check box is toggled; while it is unset, setData refuses every
    // change.
    std::function<void(int row, bool checked)> OnCheck;

    const QStringList &Fields() const { return m_fields; }

    // The place of a field in every row, -1 when the rows do not hold it.
    int FieldIndex(const QString &name) const { return m_fieldIndex.value(name, -1); }

    // An identical list returns early and keeps both lookups. With duplicate names the later place
    // wins in the hash.
    void SetFields(const QStringList &fields)
    {
        if (fields == m_fields)
            return;
        m_fields = fields;
        m_fieldIndex.clear();
        for (int i = 0; i < m_fields.size(); ++i)
            m_fieldIndex.insert(m_fields.at(i), i);
        IndexColumns();
    }

    // Appends without a duplicate check, so callers look the name up first. Returns the new place,
    // e.g. 5 when five fields existed.
    int AddField(const QString &name)
    {
        m_fields.append(name);
        m_fieldIndex.insert(name, int(m_fields.size()) - 1);
        IndexColumns();
        return int(m_fields.size()) - 1;
    }

    // A column's field is found once, not for every cell painted.
    void IndexColumns()
    {
        // Must run after Columns or the field list changes, since data() reads m_columnFields per
        // column and would otherwise use a stale place.
        m_columnFields.resize(Columns.size());
        for (int i = 0; i < Columns.size(); ++i)
            m_columnFields[i] = FieldIndex(Columns.at(i).FieldName);
    }

    // A flat table: only the invisible root has children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(Rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // One extra leading column for the check states, so three defined columns give four model
        // columns.
        return parent.isValid() ? 0 : int(Columns.size()) + 1;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only column 0 is checkable; no cell is editable.
        return index.column() == 0 ? f | Qt::ItemIsUserCheckable : f;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Guards against a view asking for a row after Rows shrank.
        if (!index.isValid() || index.row() >= Rows.size())
            return {};
        // Column 0 answers only the check-state role, taken from the grid's flag vector.
        if (index.column() == 0)
            return role == Qt::CheckStateRole ? QVariant(IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked)
                                              : QVariant();
        const GridColumn &column = Columns.at(index.column() - 1);
        // A field the rows lack has place -1, and QVector::value gives a null QVariant for it, as
        // for a row too short, so the cell shows empty.
        const QVariant value = Rows.at(index.row()).value(m_columnFields.at(index.column() - 1));
        switch (role) {
        case Qt::DisplayRole: return value.isNull() ? QString() : value.toString();
        case Qt::TextAlignmentRole: {
            // Only the column's horizontal part is used and vertical centring is added; e.g. an
            // empty Alignment with a double value gives AlignRight | AlignVCenter.
            const Qt::Alignment horizontal = column.Alignment & Qt::AlignHorizontal_Mask;
            if (horizontal)
                return int(horizontal | Qt::AlignVCenter);
            return int((IsNumber(value) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default: return {};
        }
    }

    // Ticking a check box selects its row, unticking deselects it; no other cell can be changed.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // The state is passed on, not stored: OnCheck changes the view's selection, and the new
        // state returns through SyncSelection.
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || !OnCheck)
            return false;
        OnCheck(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Section 0 is the hidden check-state column and has no title; sections 1 to
        // Columns.size() map to Columns[section - 1].
        if (orientation != Qt::Horizontal || section <= 0 || section > Columns.size())
            return {};
        const GridColumn &column = Columns.at(section - 1);
        if (role == Qt::DisplayRole)
            return column.Title;
        if (role == Qt::TextAlignmentRole)
            return int(column.TitleAlignment);
        return {};
    }

    void RowsChanged(int first, int last, int firstCol, int lastCol)
    {
        // An empty span, with first above last, emits nothing.
        if (first <= last)
            emit dataChanged(index(first, firstCol), index(last, lastCol));
    }

    void ResetWith(const std::function<void()> &change)
    {
        // Changes to Rows, Columns or fields go through here so attached views drop cached
        // indexes; the reset also clears the view's selection.
        beginResetModel();
        change();
        endResetModel();
    }

  private:
    // Rows beyond the vector, as before SyncSelection resizes it, count as unchecked.
    bool IsChecked(int row) const { return row < int(m_selected.size()) && m_selected[row]; }

    const std::vector<bool> &m_selected;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    QList<int> m_columnFields; // per column: its field's place in the rows, -1 for none
};

// The data part of the grid; the indicator column is its row header.
class PartsGridView : public QTableView
{
  public:
    using QTableView::QTableView;
};

// The indicator column with the selection check boxes. It is the view's row header, so it stays at the left
// while the data scrolls sideways. A press on a row's indicator toggles that row and keeps the others, like
// ticking a check box; the check state comes from model column 0.
class PartsGridIndicator : public QHeaderView
{
  public:
    // No clicks and no highlighting: the header only draws and toggles check boxes, and never
    // selects sections itself.
    PartsGridIndicator(PartsGridModel *model, QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_model(model)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(false);
        setFixedWidth(IndicatorWidth);
    }

  protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // Draws the plain header background first, then a check indicator of the style's size
        // centred in the section.
        QStyleOptionHeader header;
        initStyleOption(&header);
        header.rect = rect;
        header.section = logicalIndex;
        style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);
        QStyleOptionViewItem check;
        check.initFrom(this);
        const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
        check.rect = QRect(0, 0, size, size);
        check.rect.moveCenter(rect.center());
        check.features = QStyleOptionViewItem::HasCheckIndicator;
        const bool checked =
            m_model->index(logicalIndex, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        // Focus is stripped so the indicator never shows a focus frame.
        check.state = (check.state & ~QStyle::State_HasFocus) | (checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, this);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Presses outside any row or with another button are dropped, and the base handler is
        // never called, so no row selection starts here.
        const int row = logicalIndexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || row < 0)
            return;
        const QModelIndex index = m_model->index(row, 0);
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        // Goes through setData so the toggle reaches the grid's selection and keeps the other rows
        // selected, unlike a click on a data cell.
        m_model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // A drag or a double click over the indicators selects nothing more.
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}

  private:
    PartsGridModel *m_model;
};

// The footer row: one text per column, drawn under the column it belongs to.
class PartsGridFooter : public QWidget
{
  public:
    PartsGridFooter(PartsGridModel *model, QTableView *view, QWidget *parent)
        : QWidget(parent), m_model(model), m_view(view)
    {
        // Filled with the button colour so the strip looks like a header.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        const QHeaderView *header = m_view->horizontalHeader();
        // Section positions are relative to the viewport, so its left edge, past the row header,
        // is added; the clip keeps text off the indicator area.
        const int left = m_view->viewport()->geometry().left();
        painter.setClipRect(left, 0, m_view->viewport()->width(), height());
        for (int i = 0; i < m_model->Columns.size(); ++i) {
            // Defined column i sits at view section i + 1.
            const int section = PartsGrid::ViewColumn(i);
            if (header->isSectionHidden(section))
                continue;
            // Starts one pixel below the top rule; sectionViewportPosition already allows for the
            // horizontal scroll, so the footer follows sideways scrolling.
            const QRect cell(left + header->sectionViewportPosition(section), 1, header->sectionSize(section),
                             height() - 1);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(cell.topRight(), cell.bottomRight());
            painter.setPen(palette().color(QPalette::ButtonText));
            const GridColumn &column = m_model->Columns.at(i);
            // Small insets keep the text off the dividing lines.
            painter.drawText(cell.adjusted(3, 0, -4, 0), int(column.FooterAlignment), column.FooterText);
        }
    }

  private:
    PartsGridModel *m_model;
    QTableView *m_view;
};

PartsGrid::PartsGrid(QWidget *parent) : QWidget(parent)
{
    // The model reads m_isSelected live through its reference.
    m_model = new PartsGridModel(m_isSelected, this);
    m_view = new PartsGridView(this);
    // A tick or untick becomes a selection change, so the selection model stays the one source of
    // selection.
    m_model->OnCheck = [this](int row, bool checked) { checked ? SelectRow(row) : DeselectRow(row); };
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    // The view takes ownership of the replacement header.
    m_view->setVerticalHeader(new PartsGridIndicator(m_model, m_view));
    m_view->setCornerButtonEnabled(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setHighlightSections(false);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::AlternateBase, AlternateRowColor);
    m_view->setPalette(palette);
    // Watched for font changes and the copy key.
    m_view->installEventFilter(this);

    m_footer = new PartsGridFooter(m_model, m_view, this);
    m_footer->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    // The footer is not part of the header's layout, so it repaints whenever a section size, the
    // header geometry or the horizontal scroll changes.
    const auto repaintFooter = [footer = m_footer] { footer->update(); };
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, m_footer, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PartsGrid::SyncSelection);
    // The indicator draws check states derived from the selection, so it repaints on each
    // selection change.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_view->verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    // Row and footer heights are set before the first layout.
    FitRowsToFont();
    ApplyColumnLayout();
}

PartsGrid::~PartsGrid()
{
    // The view's signals reach this grid's members while the view is taken down: take it down while they live.
    delete m_view;
}

void PartsGrid::SetColumns(const QList<GridColumn> &columns)
{
    // A reset because the column count changes; it drops the view's selection while m_selected and
    // m_isSelected stay.
    m_model->ResetWith([&] {
        m_model->Columns = columns;
        m_model->IndexColumns();
    });
    ApplyColumnLayout();
    // The view forgets its selection with the reset; the rows stay selected, in the order they were selected.
    QItemSelection selected;
    for (int row : std::as_const(m_selected))
        selected.select(m_model->index(row, 0), m_model->index(row, 0));
    // Rows already flagged are not appended again by SyncSelection, so the order in m_selected is
    // kept and no SelectionChanged goes out.
    m_view->selectionModel()->select(selected, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PartsGrid::AddColumn(const GridColumn &column)
{
    // Each added column resets the whole model.
    QList<GridColumn> columns = m_model->Columns;
    columns.append(column);
    SetColumns(columns);
}

void PartsGrid::ClearColumns()
{
    SetColumns({});
}

const QList<GridColumn> &PartsGrid::Columns() const
{
    return m_model->Columns;
}

int PartsGrid::ColumnCount() const
{
    return int(m_model->Columns.size());
}

// Matches ignoring case, unlike the exact field lookup of the rows.
int PartsGrid::ColumnIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_model->Columns.size(); ++i)
        if (m_model->Columns.at(i).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int PartsGrid::ColumnWidth(int col) const
{
    return m_view->columnWidth(ViewColumn(col));
}

void PartsGrid::SetColumnVisible(int col, bool visible)
{
    // Expects col within Columns; the flag is stored too, so a later ApplyColumnLayout keeps the
    // choice.
    m_model->Columns[col].Visible = visible;
    m_view->setColumnHidden(ViewColumn(col), !visible);
    m_footer->update();
}

QString PartsGrid::FooterText(int col) const
{
    return col >= 0 && col < m_model->Columns.size() ? m_model->Columns.at(col).FooterText : QString();
}

void PartsGrid::SetFooterText(int col, const QString &text)
{
    if (col < 0 || col >= m_model->Columns.size())
        return;
    m_model->Columns[col].FooterText = text;
    m_footer->update();
}

void PartsGrid::SetRows(const QStringList &fields, const QList<GridRow> &rows)
{
    // The view's selection goes with the model reset without a signal, so the list is cleared here.
    m_model->ResetWith([&] {
        m_model->SetFields(fields);
        m_model->Rows = rows;
        m_selected.clear();
        // Flags are sized to the new rows, all false, so check states are right before
        // SyncSelection runs.
        m_isSelected.assign(rows.size(), false);
    });
    // Emitted here because the reset cleared the view's selection without selectionChanged.
    emit SelectionChanged();
}

void PartsGrid::Clear()
{
    // Keeps the field list so columns still resolve their fields when rows arrive again.
    SetRows(m_model->Fields(), {});
}

const QStringList &PartsGrid::RowFields() const
{
    return m_model->Fields();
}

const QList<GridRow> &PartsGrid::Rows() const
{
    return m_model->Rows;
}

int PartsGrid::RowCount() const
{
    return int(m_model->Rows.size());
}

QVariant PartsGrid::FieldValue(int row, const QString &fieldName) const
{
    // An unknown field gives place -1 and so a null QVariant.
    return row >= 0 && row < m_model->Rows.size() ? m_model->Rows.at(row).value(m_model->FieldIndex(fieldName))
                                                  : QVariant();
}

void PartsGrid::SetFieldValue(int row, const QString &fieldName, const QVariant &value)
{
    if (row < 0 || row >= m_model->Rows.size())
        return;
    int field = m_model->FieldIndex(fieldName);
    // A new field takes the next place, so the rows' existing layout stays.
    if (field < 0)
        field = m_model->AddField(fieldName);
    GridRow &values = m_model->Rows[row];
    // Rows held before a field was added are shorter: their value of it is missing.
    if (values.size() <= field)
        values.resize(field + 1);
    values[field] = value;
    // Repaints only that row's data columns, model columns 1 to ColumnCount; with no columns
    // nothing is shown.
    if (ColumnCount() > 0)
        m_model->RowsChanged(row, row, ViewColumn(0), ColumnCount());
}

QString PartsGrid::CellText(int row, int col) const
{
    // Reads through the model, so the text matches the cell, including empty text for a null
    // value.
    return m_model->data(m_model->index(row, ViewColumn(col)), Qt::DisplayRole).toString();
}

QList<int> PartsGrid::SelectedRows() const
{
    // A copy, in selection order.
    return m_selected;
}

int PartsGrid::SelectedCount() const
{
    return int(m_selected.size());
}

bool PartsGrid::IsRowSelected(int row) const
{
    return row >= 0 && row < int(m_isSelected.size()) && m_isSelected[row];
}

void PartsGrid::SelectRow(int row)
{
    // Out-of-range rows are ignored; the selection model's signal updates m_selected through
    // SyncSelection.
    if (row >= 0 && row < RowCount())
        m_view->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PartsGrid::DeselectRow(int row)
{
    if (row >= 0 && row < RowCount())
        m_view->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void PartsGrid::SelectAll()
{
    // One range from the first to the last row, so SyncSelection appends the new rows in row
    // order.
    if (RowCount() > 0)
        m_view->selectionModel()->select(QItemSelection(m_model->index(0, 0), m_model->index(RowCount() - 1, 0)),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PartsGrid::ClearSelection()
{
    // SyncSelection then drops every row and emits SelectionChanged if any was selected.
    m_view->selectionModel()->clearSelection();
}

int PartsGrid::CurrentRow() const
{
    // The current row is independent of the selection.
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

QTableView *PartsGrid::View() const
{
    return m_view;
}

void PartsGrid::ApplyColumnLayout()
{
    // Column 0 holds the check states that the indicator column shows.
    m_view->setColumnHidden(0, true);
    // Widths come from the definitions, so widths the dealer dragged are reset whenever the
    // columns are set.
    for (int i = 0; i < m_model->Columns.size(); ++i) {
        m_view->setColumnWidth(ViewColumn(i), m_model->Columns.at(i).Width);
        m_view->setColumnHidden(ViewColumn(i), !m_model->Columns.at(i).Visible);
    }
    m_footer->update();
}

void PartsGrid::SyncSelection(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Membership is kept per row beside the ordered list, so selecting or clearing every row of a large
    // grid takes one pass, not a search of the list for each row.
    m_isSelected.resize(RowCount(), false);
    // isRowSelected checks the final state of the whole row, so overlapping or partial ranges do
    // not flip a row wrongly.
    const QItemSelectionModel *selection = m_view->selectionModel();
    // first and last gather the span of changed rows; e.g. changes at rows 7 and 2 repaint rows 2
    // to 7 of column 0.
    int first = RowCount(), last = -1;
    const auto note = [&first, &last](int row) {
        first = std::min(first, row);
        last = std::max(last, row);
    };
    bool removed = false;
    for (const QItemSelectionRange &range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row < RowCount() && m_isSelected[row] && !selection->isRowSelected(row)) {
                m_isSelected[row] = false;
                removed = true;
                note(row);
            }
    if (removed)
        m_selected.removeIf([this](int row) { return !m_isSelected[row]; });
    bool added = false;
    for (const QItemSelectionRange &range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row < RowCount() && !m_isSelected[row] && selection->isRowSelected(row)) {
                m_isSelected[row] = true;
                m_selected.append(row);
                added = true;
                note(row);
            }
    // When no flag changed, e.g. a cell re-selected in an already selected row, nothing repaints
    // and no signal goes out.
    if (!removed && !added)
        return;
    // Repaints the check-state column over the changed span.
    m_model->RowsChanged(first, last, 0, 0);
    emit SelectionChanged();
}

void PartsGrid::CopySelectionToClipboard() const
{
    // With no selected row the current row is copied alone; with neither, the clipboard is left
    // untouched.
    QList<int> rows = m_selected;
    if (rows.isEmpty() && CurrentRow() >= 0)
        rows.append(CurrentRow());
    QStringList lines;
    for (int row : rows) {
        QStringList cells;
        // Visible columns only, in column order and tab-separated; rows come in selection order.
        for (int col = 0; col < ColumnCount(); ++col)
            if (m_model->Columns.at(col).Visible)
                cells.append(CellText(row, col));
        lines.append(cells.join(u'\t'));
    }
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(u'\n'));
}

void PartsGrid::FitRowsToFont()
{
    // Adds 8 pixels to the font height, e.g. a 16-pixel font gives 24-pixel rows.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_footer->setFixedHeight(m_footer->fontMetrics().height() + 8);
}

bool PartsGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Heights follow font changes of either widget.
    if (event->type() == QEvent::FontChange && (watched == m_view || watched == m_footer))
        FitRowsToFont();
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        CopySelectionToClipboard();
        // Returning true keeps the view from handling the copy key itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
