#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>
#include <vector>

class XlsSheetReader;

// One worksheet's cells, as XlsSheetReader gives them: numbers and texts. A cell "exists" when it holds a
// value; formatted but empty cells do not. Rows and columns count from 0.
class XlsSheet
{
  public:
    QString name;

    // The used range: the smallest rectangle holding every existing cell. An empty sheet has no used
    // range: lastRow() < firstRow() and lastCol() < firstCol().
    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }
    int firstCol() const { return m_firstCol; }
    int lastCol() const { return m_lastCol; }
    bool isEmpty() const { return m_lastRow < m_firstRow; }

    bool cellExists(int row, int col) const;
    // The cell's text; empty for a missing cell or one outside the sheet. A number reads as the reader
    // writes it (xlsNumberText with the reader's decimal separator).
    QString asString(int row, int col) const;
    // The number of a number cell; none for a cell of another kind or a missing one.
    std::optional<double> number(int row, int col) const;

  private:
    friend class XlsSheetReader;
    void reserve(qsizetype cells) { m_cells.reserve(size_t(cells)); }
    void setNumber(int row, int col, double number);
    // A text of size bytes of UTF-8 at offset in the answer.
    void setText(int row, int col, qsizetype offset, quint32 size);
    // Puts the cells in order once all are set; a later cell of the same place replaces an earlier one.
    void finish();

    struct Cell {
        int row;
        int col;
        bool isNumber;
        quint32 textSize;
        union {
            double number;
            qsizetype textOffset;
        };
    };
    void addCell(const Cell &cell);
    const Cell *findCell(int row, int col) const;

    // The texts are read where they lie in the reader's answer, which the sheet keeps.
    QByteArray m_answer;
    QChar m_decimalSeparator = QLatin1Char('.');
    // Only the cells there are, in the order of their rows and columns: a sheet's size says nothing about
    // how many cells it holds. A cell is found by halving, first among the rows, then in its row: far
    // cheaper than hashing every cell of a large sheet.
    std::vector<Cell> m_cells;
    struct RowStart {
        int row;
        qsizetype first; // the row's first cell in m_cells
    };
    std::vector<RowStart> m_rowStarts;
    int m_firstRow = 0;
    int m_lastRow = -1;
    int m_firstCol = 0;
    int m_lastCol = -1;
};
