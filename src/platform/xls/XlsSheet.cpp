#include "platform/xls/XlsSheet.h"

#include "platform/xls/XlsSheetReader.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

const XlsSheet::Cell *XlsSheet::findCell(int row, int col) const
{
    if (row < 0 || col < 0 || m_rowStarts.empty())
        return nullptr;
    // Most sheets have no gaps: a row's place, and a cell's place in its row, is then tried first.
    auto start = m_rowStarts.begin() +
                 qBound(qsizetype(0), qsizetype(row) - m_rowStarts.front().row, qsizetype(m_rowStarts.size()) - 1);
    if (start->row != row)
        start = std::lower_bound(m_rowStarts.begin(), m_rowStarts.end(), row,
                                 [](const RowStart &start, int r) { return start.row < r; });
    if (start == m_rowStarts.end() || start->row != row)
        return nullptr;
    const auto first = m_cells.begin() + start->first;
    const auto last = std::next(start) == m_rowStarts.end() ? m_cells.end() : m_cells.begin() + std::next(start)->first;
    const qsizetype guess = qsizetype(col) - first->col;
    if (guess >= 0 && guess < last - first && first[guess].col == col)
        return &first[guess];
    const auto at = std::lower_bound(first, last, col, [](const Cell &cell, int c) { return cell.col < c; });
    return at != last && at->col == col ? &*at : nullptr;
}

bool XlsSheet::cellExists(int row, int col) const
{
    return findCell(row, col) != nullptr;
}

QString XlsSheet::asString(int row, int col) const
{
    const Cell *cell = findCell(row, col);
    if (!cell)
        return {};
    if (cell->isNumber)
        return xlsNumberText(cell->number, m_decimalSeparator);
    return QString::fromUtf8(m_answer.constData() + cell->textOffset, qsizetype(cell->textSize));
}

std::optional<double> XlsSheet::number(int row, int col) const
{
    const Cell *cell = findCell(row, col);
    if (!cell || !cell->isNumber)
        return std::nullopt;
    return cell->number;
}

void XlsSheet::finish()
{
    // The library's cells come row by row, column by column; cells found besides come after them, in the
    // order of the file, and take the place of the library's reading of the same cell.
    const auto before = [](const Cell &a, const Cell &b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    const auto notBefore = [&before](const Cell &a, const Cell &b) { return !before(a, b); };
    if (std::adjacent_find(m_cells.begin(), m_cells.end(), notBefore) != m_cells.end()) {
        std::stable_sort(m_cells.begin(), m_cells.end(), before);
        // Of the cells of one place, now side by side in the order they came, the last is kept.
        size_t kept = 0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            if (kept > 0 && !before(m_cells[kept - 1], m_cells[i]))
                m_cells[kept - 1] = m_cells[i];
            else
                m_cells[kept++] = m_cells[i];
        }
        m_cells.resize(kept);
    }
    m_rowStarts.clear();
    for (qsizetype i = 0; i < qsizetype(m_cells.size()); ++i)
        if (i == 0 || m_cells[size_t(i)].row != m_cells[size_t(i) - 1].row)
            m_rowStarts.push_back(RowStart{m_cells[size_t(i)].row, i});
}

void XlsSheet::setNumber(int row, int col, double number)
{
    Cell cell{row, col, true, 0, {}};
    cell.number = number;
    addCell(cell);
}

void XlsSheet::setText(int row, int col, qsizetype offset, quint32 size)
{
    Cell cell{row, col, false, size, {}};
    cell.textOffset = offset;
    addCell(cell);
}

void XlsSheet::addCell(const Cell &cell)
{
    m_cells.push_back(cell);
    const int row = cell.row;
    const int col = cell.col;
    if (isEmpty()) {
        m_firstRow = m_lastRow = row;
        m_firstCol = m_lastCol = col;
        return;
    }
    m_firstRow = qMin(m_firstRow, row);
    m_lastRow = qMax(m_lastRow, row);
    m_firstCol = qMin(m_firstCol, col);
    m_lastCol = qMax(m_lastCol, col);
}
