#include "platform/xls/XlsSheet.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

const XlsSheet::Cell *XlsSheet::FindCell(int row, int col) const
{
    if (row < 0 || col < 0 || m_rowStarts.empty())
        return nullptr;
    // Most sheets have no gaps: a row's place, and a cell's place in its row, is then tried first.
    auto start = m_rowStarts.begin() +
                 qBound(qsizetype(0), qsizetype(row) - m_rowStarts.front().Row, qsizetype(m_rowStarts.size()) - 1);
    if (start->Row != row)
        start = std::lower_bound(m_rowStarts.begin(), m_rowStarts.end(), row,
                                 [](const RowStart &start, int r) { return start.Row < r; });
    if (start == m_rowStarts.end() || start->Row != row)
        return nullptr;
    const auto first = m_cells.begin() + start->First;
    const auto last = std::next(start) == m_rowStarts.end() ? m_cells.end() : m_cells.begin() + std::next(start)->First;
    const qsizetype guess = qsizetype(col) - first->Col;
    if (guess >= 0 && guess < last - first && first[guess].Col == col)
        return &first[guess];
    const auto at = std::lower_bound(first, last, col, [](const Cell &cell, int c) { return cell.Col < c; });
    return at != last && at->Col == col ? &*at : nullptr;
}

bool XlsSheet::CellExists(int row, int col) const
{
    return FindCell(row, col) != nullptr;
}

QString XlsSheet::AsString(int row, int col) const
{
    const Cell *cell = FindCell(row, col);
    return cell ? cell->Text : QString();
}

void XlsSheet::Finish()
{
    // The library's cells come row by row, column by column; cells found besides come after them, in the
    // order of the file, and take the place of the library's reading of the same cell.
    const auto before = [](const Cell &a, const Cell &b) { return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col; };
    const auto notBefore = [&before](const Cell &a, const Cell &b) { return !before(a, b); };
    if (std::adjacent_find(m_cells.begin(), m_cells.end(), notBefore) != m_cells.end()) {
        std::stable_sort(m_cells.begin(), m_cells.end(), before);
        // Of the cells of one place, now side by side in the order they came, the last is kept.
        size_t kept = 0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            if (kept > 0 && !before(m_cells[kept - 1], m_cells[i])) {
                m_cells[kept - 1].Text = std::move(m_cells[i].Text);
            } else {
                if (kept != i)
                    m_cells[kept] = std::move(m_cells[i]);
                ++kept;
            }
        }
        m_cells.resize(kept);
    }
    m_rowStarts.clear();
    for (qsizetype i = 0; i < qsizetype(m_cells.size()); ++i)
        if (i == 0 || m_cells[size_t(i)].Row != m_cells[size_t(i) - 1].Row)
            m_rowStarts.push_back(RowStart{m_cells[size_t(i)].Row, i});
}

void XlsSheet::SetCell(int row, int col, const QString &text)
{
    m_cells.push_back(Cell{row, col, text});
    if (IsEmpty()) {
        m_firstRow = m_lastRow = row;
        m_firstCol = m_lastCol = col;
        return;
    }
    m_firstRow = qMin(m_firstRow, row);
    m_lastRow = qMax(m_lastRow, row);
    m_firstCol = qMin(m_firstCol, col);
    m_lastCol = qMax(m_lastCol, col);
}
