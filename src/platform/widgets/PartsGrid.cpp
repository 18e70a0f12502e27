/*
 * Shows a PartsTableModel in a QTableView, with a row header that draws check boxes and a footer
 * widget painted under the columns. The model's check states and the view's row highlight are kept
 * equal both ways. checkSelectedRows turns selection changes into changeChecks, highlightChecks
 * turns checksChanged into selection changes, and m_syncing keeps each from answering the other.
 * Column layout is reapplied when the columns or the model change, row and footer heights follow
 * the font, and the copy key puts the checked rows' visible cells on the clipboard.
 */
#include "platform/widgets/PartsGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace
{
// The light blue that shades every other row, as in the dealer's other tools.
const QColor AlternateRowColor(215, 228, 242);
// Fixed pixel width of the row header; the footer's drawing starts to the right of it, at the
// viewport's left edge.
constexpr int IndicatorWidth = 26;
} // namespace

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
    // Fixed sections that cannot be clicked: the header neither resizes rows nor selects them, and
    // presses are handled only in mousePressEvent.
    explicit PartsGridIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(false);
        setFixedWidth(IndicatorWidth);
    }

  protected:
    // Draws the plain section background, then a check indicator of the style's size centred in
    // it. The state is read from model column 0 of that row; focus is cleared so no focus frame is
    // drawn.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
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
            model()->index(logicalIndex, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        check.state = (check.state & ~QStyle::State_HasFocus) | (checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, this);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // logicalIndexAt gives -1 below the last row; such presses and any button but the left are
        // ignored. The highlight is not touched here: it follows only if the model reports the
        // toggle through checksChanged.
        const int row = logicalIndexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || row < 0)
            return;
        const QModelIndex index = model()->index(row, 0);
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // A drag or a double click over the indicators selects nothing more.
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}
};

// The footer row: one text per column, drawn under the column it belongs to.
class PartsGridFooter : public QWidget
{
  public:
    // The const_cast only makes the grid the footer's parent, so the grid owns and deletes it.
    PartsGridFooter(const PartsGrid *grid, QTableView *view)
        : QWidget(const_cast<PartsGrid *>(grid)), m_grid(grid), m_view(view)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

  protected:
    // Each cell's x is the viewport's left plus the section's viewport position, which turns
    // negative as the view scrolls. Example: with left 27 and a 100-wide section at -40, the cell
    // spans -13 to 87. The clip rectangle then cuts it at 27, so no text reaches under the
    // indicator column.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        const QHeaderView *header = m_view->horizontalHeader();
        const int left = m_view->viewport()->geometry().left();
        painter.setClipRect(left, 0, m_view->viewport()->width(), height());
        const QList<GridColumn> &columns = m_grid->columns();
        for (int i = 0; i < columns.size(); ++i) {
            const int section = PartsGrid::viewColumn(i);
            if (header->isSectionHidden(section))
                continue;
            const QRect cell(left + header->sectionViewportPosition(section), 1, header->sectionSize(section),
                             height() - 1);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(cell.topRight(), cell.bottomRight());
            painter.setPen(palette().color(QPalette::ButtonText));
            const GridColumn &column = columns.at(i);
            // The text is inset 3 pixels on the left and 4 on the right, so it does not touch the
            // dividing lines.
            painter.drawText(cell.adjusted(3, 0, -4, 0), int(column.footerAlignment), column.footerText);
        }
    }

  private:
    const PartsGrid *m_grid;
    QTableView *m_view;
};

PartsGrid::PartsGrid(QWidget *parent) : QWidget(parent)
{
    // The own model exists before anything else, so setPartsModel always has a model to fall back
    // to.
    m_ownModel = new PartsTableModel(this);
    m_view = new PartsGridView(this);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->setVerticalHeader(new PartsGridIndicator(m_view));
    m_view->setCornerButtonEnabled(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setHighlightSections(false);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::AlternateBase, AlternateRowColor);
    m_view->setPalette(palette);
    // Watched for font changes and the copy key; the footer below is watched for font changes.
    m_view->installEventFilter(this);

    m_footer = new PartsGridFooter(this, m_view);
    m_footer->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    // The footer's cells follow the header's sections, so any resize, geometry change or sideways
    // scroll must repaint it.
    const auto repaintFooter = [footer = m_footer] { footer->update(); };
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, m_footer, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    // Needs m_footer, so it runs after the footer is built.
    fitRowsToFont();
    setPartsModel(m_ownModel);
}

PartsGrid::~PartsGrid()
{
    // The model may outlive this grid: nothing of it reaches the grid once it has begun to go. The view's
    // signals reach this grid's members while the view is taken down: take it down while they live.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    delete m_view;
}

// Null stands for the grid's own model. Passing the model already shown returns at once, leaving
// highlight and layout as they are.
void PartsGrid::setPartsModel(PartsTableModel *model)
{
    if (!model)
        model = m_ownModel;
    if (model == m_model)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    QItemSelectionModel *oldSelection = m_view->selectionModel();
    m_view->setModel(model);
    // setModel gives the view a new selection model and leaves the old one in place, so it is
    // deleted here. Its connections die with it, which is why they are not kept in
    // m_modelConnections.
    delete oldSelection;

    const QItemSelectionModel *selection = m_view->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, &PartsGrid::checkSelectedRows);
    connect(selection, &QItemSelectionModel::selectionChanged, m_view->verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    m_modelConnections = {
        connect(model, &PartsTableModel::checksChanged, this, &PartsGrid::highlightChecks),
        // The view forgets its highlight with the reset of new columns; the checked rows stay, in their order.
        connect(model, &PartsTableModel::columnsChanged, this,
                [this] {
                    applyColumnLayout();
                    highlightAllChecks();
                }),
        connect(model, &PartsTableModel::footerChanged, m_footer, qOverload<>(&QWidget::update)),
        connect(model, &PartsTableModel::columnVisibilityChanged, this,
                [this](int col, bool visible) {
                    m_view->setColumnHidden(viewColumn(col), !visible);
                    m_footer->update();
                }),
    };
    if (model != m_ownModel)
        m_modelConnections.append(connect(model, &QObject::destroyed, this, [this] { setPartsModel(nullptr); }));
    applyColumnLayout();
    highlightAllChecks();
    // The highlight is rebuilt from the new model's checks before listeners hear of the change.
    emit selectionChanged();
}

void PartsGrid::setColumns(const QList<GridColumn> &columns)
{
    // Column changes go to the model only; the view follows through the model's columnsChanged.
    m_model->setColumns(columns);
}

void PartsGrid::addColumn(const GridColumn &column)
{
    // The whole list is replaced, so every added column triggers a full layout pass, which resets
    // widths the dealer changed.
    QList<GridColumn> columns = m_model->columns();
    columns.append(column);
    setColumns(columns);
}

void PartsGrid::clearColumns()
{
    setColumns({});
}

const QList<GridColumn> &PartsGrid::columns() const
{
    return m_model->columns();
}

int PartsGrid::columnCount() const
{
    return m_model->definedColumnCount();
}

int PartsGrid::columnIndex(const QString &fieldName) const
{
    const QList<GridColumn> &columns = m_model->columns();
    // Field names are compared ignoring case; the first match wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int PartsGrid::columnWidth(int col) const
{
    // The view's width, which differs from the column's configured width once the dealer has
    // dragged it.
    return m_view->columnWidth(viewColumn(col));
}

void PartsGrid::setColumnVisible(int col, bool visible)
{
    m_model->setColumnVisible(col, visible);
}

QString PartsGrid::footerText(int col) const
{
    return m_model->footerText(col);
}

void PartsGrid::setFooterText(int col, const QString &text)
{
    m_model->setFooterText(col, text);
}

void PartsGrid::setRows(const QStringList &fields, const QList<GridRow> &rows)
{
    m_model->setRows(fields, rows);
}

void PartsGrid::clear()
{
    m_model->clear();
}

const QStringList &PartsGrid::rowFields() const
{
    return m_model->rowFields();
}

const QList<GridRow> &PartsGrid::rows() const
{
    return m_model->rows();
}

int PartsGrid::rowCount() const
{
    return m_model->rowCount();
}

QVariant PartsGrid::fieldValue(int row, const QString &fieldName) const
{
    return m_model->fieldValue(row, fieldName);
}

void PartsGrid::setFieldValue(int row, const QString &fieldName, const QVariant &value)
{
    m_model->setFieldValue(row, fieldName, value);
}

QString PartsGrid::cellText(int row, int col) const
{
    return m_model->cellText(row, col);
}

QList<int> PartsGrid::selectedRows() const
{
    return m_model->checkedRows();
}

int PartsGrid::selectedCount() const
{
    return m_model->checkedCount();
}

bool PartsGrid::isRowSelected(int row) const
{
    return m_model->isChecked(row);
}

void PartsGrid::selectRow(int row)
{
    // Out-of-range rows are ignored. The view's selection change reaches checkSelectedRows, which
    // checks the row in the model.
    if (row >= 0 && row < rowCount())
        m_view->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PartsGrid::deselectRow(int row)
{
    if (row >= 0 && row < rowCount())
        m_view->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void PartsGrid::selectAll()
{
    // A single range over column 0 of every row; the Rows flag extends it to whole rows.
    if (rowCount() > 0)
        m_view->selectionModel()->select(QItemSelection(m_model->index(0, 0), m_model->index(rowCount() - 1, 0)),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PartsGrid::clearSelection()
{
    m_view->selectionModel()->clearSelection();
}

int PartsGrid::currentRow() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void PartsGrid::setCurrentRow(int row)
{
    // Only the current row moves: the selection stays as the dealer made it.
    if (row >= 0 && row < rowCount())
        m_view->selectionModel()->setCurrentIndex(m_model->index(row, viewColumn(0)), QItemSelectionModel::NoUpdate);
}

QTableView *PartsGrid::view() const
{
    return m_view;
}

// Sets each defined column's width and hidden state from its GridColumn, and keeps the check
// column hidden.
void PartsGrid::applyColumnLayout()
{
    // Column 0 holds the check states that the indicator column shows.
    m_view->setColumnHidden(0, true);
    const QList<GridColumn> &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        m_view->setColumnWidth(viewColumn(i), columns.at(i).width);
        m_view->setColumnHidden(viewColumn(i), !columns.at(i).visible);
    }
    m_footer->update();
}

void PartsGrid::checkSelectedRows(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Set while the grid itself changes the highlight or the checks; the change is then already in
    // the model.
    if (m_syncing)
        return;
    // The rows the dealer highlighted or let go become the model's checked rows, in the order highlighted.
    const QItemSelectionModel *selection = m_view->selectionModel();
    const int rows = rowCount();
    QList<int> checked, unchecked;
    // A deselected row is only unchecked if no other range still holds it. Example: rows 2-4 are
    // highlighted and row 3 is ctrl-clicked; deselected holds row 3, so unchecked is [3]. Rows
    // past rowCount are ignored.
    for (const QItemSelectionRange &range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row < rows && m_model->isChecked(row) && !selection->isRowSelected(row))
                unchecked.append(row);
    for (const QItemSelectionRange &range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row < rows && !m_model->isChecked(row) && selection->isRowSelected(row))
                checked.append(row);
    // Holds m_syncing for the call, so the model's answering checksChanged reaches highlightChecks
    // only to emit selectionChanged.
    const QScopedValueRollback syncing(m_syncing, true);
    m_model->changeChecks(checked, unchecked);
}

// Always emits selectionChanged, whether the checks came from the view or the model. Rows are
// deselected before others are selected, so a row in both lists ends highlighted; rows without a
// valid index are dropped.
void PartsGrid::highlightChecks(const QList<int> &checked, const QList<int> &unchecked)
{
    if (!m_syncing) {
        // Checked through the model (its check column): the view highlights the same rows.
        const QScopedValueRollback syncing(m_syncing, true);
        QItemSelection off, on;
        const auto addRow = [this](QItemSelection &rows, int row) {
            if (const QModelIndex index = m_model->index(row, 0); index.isValid())
                rows.select(index, index);
        };
        for (int row : unchecked)
            addRow(off, row);
        for (int row : checked)
            addRow(on, row);
        m_view->selectionModel()->select(off, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        m_view->selectionModel()->select(on, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    emit selectionChanged();
}

void PartsGrid::highlightAllChecks()
{
    // ClearAndSelect replaces the highlight with exactly the checked rows, or clears it when none
    // are checked. m_syncing keeps checkSelectedRows from writing back.
    const QScopedValueRollback syncing(m_syncing, true);
    QItemSelection checked;
    for (int row : m_model->checkedRows())
        checked.select(m_model->index(row, 0), m_model->index(row, 0));
    m_view->selectionModel()->select(checked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PartsGrid::copySelectionToClipboard() const
{
    // Checked rows come in check order: rows checked 5 then 2 give 5's line first. With none
    // checked the current row is used. With neither, the clipboard is left as it was.
    QList<int> rows = m_model->checkedRows();
    if (rows.isEmpty() && currentRow() >= 0)
        rows.append(currentRow());
    const QList<GridColumn> &columns = m_model->columns();
    QStringList lines;
    for (int row : rows) {
        QStringList cells;
        for (int col = 0; col < columns.size(); ++col)
            if (columns.at(col).visible)
                cells.append(cellText(row, col));
        lines.append(cells.join(u'\t'));
    }
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(u'\n'));
}

void PartsGrid::fitRowsToFont()
{
    // Row height is the font's line height plus 8; a font 14 pixels high gives 22-pixel rows.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_footer->setFixedHeight(m_footer->fontMetrics().height() + 8);
}

bool PartsGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The refit does not consume the font change, so the watched widget still sees it.
    if (event->type() == QEvent::FontChange && (watched == m_view || watched == m_footer))
        fitRowsToFont();
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copySelectionToClipboard();
        // Consumed, so the view's own copy handling does not run after this one.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
