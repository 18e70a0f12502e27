#include "platform/xls/XlsSheet.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

const XlsSheet::Cell *XlsSheet::FindCell(int row, int col) const
{
    if (row < 0 || col < 0 || FRowStarts.empty())
        return nullptr;
    // Most sheets have no gaps: a row's place, and a cell's place in its row, is then tried first.
    auto start = FRowStarts.begin() +
                 qBound(qsizetype(0), qsizetype(row) - FRowStarts.front().Row, qsizetype(FRowStarts.size()) - 1);
    if (start->Row != row)
        start = std::lower_bound(FRowStarts.begin(), FRowStarts.end(), row,
                                 [](const RowStart &start, int r) { return start.Row < r; });
    if (start == FRowStarts.end() || start->Row != row)
        return nullptr;
    const auto first = FCells.begin() + start->First;
    const auto last = std::next(start) == FRowStarts.end() ? FCells.end() : FCells.begin() + std::next(start)->First;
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
    if (std::adjacent_find(FCells.begin(), FCells.end(), notBefore) != FCells.end()) {
        std::stable_sort(FCells.begin(), FCells.end(), before);
        // Of the cells of one place, now side by side in the order they came, the last is kept.
        size_t kept = 0;
        for (size_t i = 0; i < FCells.size(); ++i) {
            if (kept > 0 && !before(FCells[kept - 1], FCells[i])) {
                FCells[kept - 1].Text = std::move(FCells[i].Text);
            } else {
                if (kept != i)
                    FCells[kept] = std::move(FCells[i]);
                ++kept;
            }
        }
        FCells.resize(kept);
    }
    FRowStarts.clear();
    for (qsizetype i = 0; i < qsizetype(FCells.size()); ++i)
        if (i == 0 || FCells[size_t(i)].Row != FCells[size_t(i) - 1].Row)
            FRowStarts.push_back(RowStart{FCells[size_t(i)].Row, i});
}

void XlsSheet::SetCell(int row, int col, const QString &text)
{
    FCells.push_back(Cell{row, col, text});
    if (IsEmpty()) {
        FFirstRow = FLastRow = row;
        FFirstCol = FLastCol = col;
        return;
    }
    FFirstRow = qMin(FFirstRow, row);
    FLastRow = qMax(FLastRow, row);
    FFirstCol = qMin(FFirstCol, col);
    FLastCol = qMax(FLastCol, col);
}
