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
constexpr int IndicatorWidth = 26;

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

// The rows and the column definitions; model column 0 is the indicator with the selection check box.
class PartsGridModel : public QAbstractTableModel
{
  public:
    PartsGridModel(const std::vector<bool> &selected, QObject *parent)
        : QAbstractTableModel(parent), m_selected(selected)
    {
    }

    QList<GridColumn> columns;
    QList<GridRow> rows;
    std::function<void(int row, bool checked)> onCheck;

    const QStringList &fields() const { return m_fields; }

    // The place of a field in every row, -1 when the rows do not hold it.
    int fieldIndex(const QString &name) const { return m_fieldIndex.value(name, -1); }

    void setFields(const QStringList &fields)
    {
        if (fields == m_fields)
            return;
        m_fields = fields;
        m_fieldIndex.clear();
        for (int i = 0; i < m_fields.size(); ++i)
            m_fieldIndex.insert(m_fields.at(i), i);
        indexColumns();
    }

    int addField(const QString &name)
    {
        m_fields.append(name);
        m_fieldIndex.insert(name, int(m_fields.size()) - 1);
        indexColumns();
        return int(m_fields.size()) - 1;
    }

    // A column's field is found once, not for every cell painted.
    void indexColumns()
    {
        m_columnFields.resize(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            m_columnFields[i] = fieldIndex(columns.at(i).fieldName);
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size()) + 1;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return index.column() == 0 ? f | Qt::ItemIsUserCheckable : f;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        if (index.column() == 0)
            return role == Qt::CheckStateRole ? QVariant(isChecked(index.row()) ? Qt::Checked : Qt::Unchecked)
                                              : QVariant();
        const GridColumn &column = columns.at(index.column() - 1);
        const QVariant value = rows.at(index.row()).value(m_columnFields.at(index.column() - 1));
        switch (role) {
        case Qt::DisplayRole: return value.isNull() ? QString() : value.toString();
        case Qt::TextAlignmentRole: {
            const Qt::Alignment horizontal = column.alignment & Qt::AlignHorizontal_Mask;
            if (horizontal)
                return int(horizontal | Qt::AlignVCenter);
            return int((isNumber(value) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default: return {};
        }
    }

    // Ticking a check box selects its row, unticking deselects it; no other cell can be changed.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || !onCheck)
            return false;
        onCheck(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section <= 0 || section > columns.size())
            return {};
        const GridColumn &column = columns.at(section - 1);
        if (role == Qt::DisplayRole)
            return column.title;
        if (role == Qt::TextAlignmentRole)
            return int(column.titleAlignment);
        return {};
    }

    void rowsChanged(int first, int last, int firstCol, int lastCol)
    {
        if (first <= last)
            emit dataChanged(index(first, firstCol), index(last, lastCol));
    }

    void resetWith(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

  private:
    bool isChecked(int row) const { return row < int(m_selected.size()) && m_selected[row]; }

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
        check.state = (check.state & ~QStyle::State_HasFocus) | (checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, this);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const int row = logicalIndexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || row < 0)
            return;
        const QModelIndex index = m_model->index(row, 0);
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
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
        const int left = m_view->viewport()->geometry().left();
        painter.setClipRect(left, 0, m_view->viewport()->width(), height());
        for (int i = 0; i < m_model->columns.size(); ++i) {
            const int section = PartsGrid::viewColumn(i);
            if (header->isSectionHidden(section))
                continue;
            const QRect cell(left + header->sectionViewportPosition(section), 1, header->sectionSize(section),
                             height() - 1);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(cell.topRight(), cell.bottomRight());
            painter.setPen(palette().color(QPalette::ButtonText));
            const GridColumn &column = m_model->columns.at(i);
            painter.drawText(cell.adjusted(3, 0, -4, 0), int(column.footerAlignment), column.footerText);
        }
    }

  private:
    PartsGridModel *m_model;
    QTableView *m_view;
};

PartsGrid::PartsGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new PartsGridModel(m_isSelected, this);
    m_view = new PartsGridView(this);
    m_model->onCheck = [this](int row, bool checked) { checked ? selectRow(row) : deselectRow(row); };
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->setVerticalHeader(new PartsGridIndicator(m_model, m_view));
    m_view->setCornerButtonEnabled(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setHighlightSections(false);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::AlternateBase, AlternateRowColor);
    m_view->setPalette(palette);
    m_view->installEventFilter(this);

    m_footer = new PartsGridFooter(m_model, m_view, this);
    m_footer->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    const auto repaintFooter = [footer = m_footer] { footer->update(); };
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, m_footer, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PartsGrid::syncSelection);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_view->verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    fitRowsToFont();
    applyColumnLayout();
}

PartsGrid::~PartsGrid()
{
    // The view's signals reach this grid's members while the view is taken down: take it down while they live.
    delete m_view;
}

void PartsGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->resetWith([&] {
        m_model->columns = columns;
        m_model->indexColumns();
    });
    applyColumnLayout();
    // The view forgets its selection with the reset; the rows stay selected, in the order they were selected.
    QItemSelection selected;
    for (int row : std::as_const(m_selected))
        selected.select(m_model->index(row, 0), m_model->index(row, 0));
    m_view->selectionModel()->select(selected, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PartsGrid::addColumn(const GridColumn &column)
{
    QList<GridColumn> columns = m_model->columns;
    columns.append(column);
    setColumns(columns);
}

void PartsGrid::clearColumns()
{
    setColumns({});
}

const QList<GridColumn> &PartsGrid::columns() const
{
    return m_model->columns;
}

int PartsGrid::columnCount() const
{
    return int(m_model->columns.size());
}

int PartsGrid::columnIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_model->columns.size(); ++i)
        if (m_model->columns.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int PartsGrid::columnWidth(int col) const
{
    return m_view->columnWidth(viewColumn(col));
}

void PartsGrid::setColumnVisible(int col, bool visible)
{
    m_model->columns[col].visible = visible;
    m_view->setColumnHidden(viewColumn(col), !visible);
    m_footer->update();
}

QString PartsGrid::footerText(int col) const
{
    return col >= 0 && col < m_model->columns.size() ? m_model->columns.at(col).footerText : QString();
}

void PartsGrid::setFooterText(int col, const QString &text)
{
    if (col < 0 || col >= m_model->columns.size())
        return;
    m_model->columns[col].footerText = text;
    m_footer->update();
}

void PartsGrid::setRows(const QStringList &fields, const QList<GridRow> &rows)
{
    // The view's selection goes with the model reset without a signal, so the list is cleared here.
    m_model->resetWith([&] {
        m_model->setFields(fields);
        m_model->rows = rows;
        m_selected.clear();
        m_isSelected.assign(rows.size(), false);
    });
    emit selectionChanged();
}

void PartsGrid::clear()
{
    setRows(m_model->fields(), {});
}

const QStringList &PartsGrid::rowFields() const
{
    return m_model->fields();
}

const QList<GridRow> &PartsGrid::rows() const
{
    return m_model->rows;
}

int PartsGrid::rowCount() const
{
    return int(m_model->rows.size());
}

QVariant PartsGrid::fieldValue(int row, const QString &fieldName) const
{
    return row >= 0 && row < m_model->rows.size() ? m_model->rows.at(row).value(m_model->fieldIndex(fieldName))
                                                  : QVariant();
}

void PartsGrid::setFieldValue(int row, const QString &fieldName, const QVariant &value)
{
    if (row < 0 || row >= m_model->rows.size())
        return;
    int field = m_model->fieldIndex(fieldName);
    if (field < 0)
        field = m_model->addField(fieldName);
    GridRow &values = m_model->rows[row];
    // Rows held before a field was added are shorter: their value of it is missing.
    if (values.size() <= field)
        values.resize(field + 1);
    values[field] = value;
    if (columnCount() > 0)
        m_model->rowsChanged(row, row, viewColumn(0), columnCount());
}

QString PartsGrid::cellText(int row, int col) const
{
    return m_model->data(m_model->index(row, viewColumn(col)), Qt::DisplayRole).toString();
}

QList<int> PartsGrid::selectedRows() const
{
    return m_selected;
}

int PartsGrid::selectedCount() const
{
    return int(m_selected.size());
}

bool PartsGrid::isRowSelected(int row) const
{
    return row >= 0 && row < int(m_isSelected.size()) && m_isSelected[row];
}

void PartsGrid::selectRow(int row)
{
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

QTableView *PartsGrid::view() const
{
    return m_view;
}

void PartsGrid::applyColumnLayout()
{
    // Column 0 holds the check states that the indicator column shows.
    m_view->setColumnHidden(0, true);
    for (int i = 0; i < m_model->columns.size(); ++i) {
        m_view->setColumnWidth(viewColumn(i), m_model->columns.at(i).width);
        m_view->setColumnHidden(viewColumn(i), !m_model->columns.at(i).visible);
    }
    m_footer->update();
}

void PartsGrid::syncSelection(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Membership is kept per row beside the ordered list, so selecting or clearing every row of a large
    // grid takes one pass, not a search of the list for each row.
    m_isSelected.resize(rowCount(), false);
    const QItemSelectionModel *selection = m_view->selectionModel();
    int first = rowCount(), last = -1;
    const auto note = [&first, &last](int row) {
        first = std::min(first, row);
        last = std::max(last, row);
    };
    bool removed = false;
    for (const QItemSelectionRange &range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row < rowCount() && m_isSelected[row] && !selection->isRowSelected(row)) {
                m_isSelected[row] = false;
                removed = true;
                note(row);
            }
    if (removed)
        m_selected.removeIf([this](int row) { return !m_isSelected[row]; });
    bool added = false;
    for (const QItemSelectionRange &range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row < rowCount() && !m_isSelected[row] && selection->isRowSelected(row)) {
                m_isSelected[row] = true;
                m_selected.append(row);
                added = true;
                note(row);
            }
    if (!removed && !added)
        return;
    m_model->rowsChanged(first, last, 0, 0);
    emit selectionChanged();
}

void PartsGrid::copySelectionToClipboard() const
{
    QList<int> rows = m_selected;
    if (rows.isEmpty() && currentRow() >= 0)
        rows.append(currentRow());
    QStringList lines;
    for (int row : rows) {
        QStringList cells;
        for (int col = 0; col < columnCount(); ++col)
            if (m_model->columns.at(col).visible)
                cells.append(cellText(row, col));
        lines.append(cells.join(u'\t'));
    }
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(u'\n'));
}

void PartsGrid::fitRowsToFont()
{
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_footer->setFixedHeight(m_footer->fontMetrics().height() + 8);
}

bool PartsGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FontChange && (watched == m_view || watched == m_footer))
        fitRowsToFont();
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copySelectionToClipboard();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
