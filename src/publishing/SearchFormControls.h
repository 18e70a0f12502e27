#pragma once

#include "core/SearchPaging.h"
#include "platform/base/Outcome.h"

#include <QList>
#include <QString>

#include <exception>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QToolButton;
class QWidget;
class PartsGrid;
class WorkPartsStore;

// The selection box and its tip over a parts grid.
// "已选中N条记录".
void showSelectTip(QLabel *tip, int count);
// Keeps room beside the tip for a long count, so what follows it on the row does not move as the count grows.
void reserveSelectTipWidth(QLabel *tip);
// The select-all box was clicked: every row is selected, or none.
void applySelectAllCheck(QCheckBox *selectAll, PartsGrid *grid, QLabel *tip);
// The grid's selection changed: the box is ticked when every row is selected (without running its click),
// and the tip counts the selection.
void showGridSelection(PartsGrid *grid, QCheckBox *selectAll, QLabel *tip);

// Enter or the keypad's Enter.
bool isEnterKey(int key);

// The widgets that the search forms share by name: filters, sources, grid, selection and paging.
struct SearchFormControls {
    // In the order of the layout's rows: part code, name, number, universal number, model, universal model, OE
    // number, brand, origin, quality, size grade (规格), standard.
    QList<QLineEdit *> filters;
    QComboBox *syncState;
    QComboBox *stockFrom;
    QComboBox *priceFrom; // none on a source without companies
    PartsGrid *grid;
    QCheckBox *selectAll;
    QLabel *selectTip;
    QLineEdit *pageIndex;
    QLineEdit *pageCount;
    QLineEdit *perPageRowCount;
    QLineEdit *curRowNoRegion;
    QLineEdit *rowCount;
    QToolButton *firstPage;
    QToolButton *prevPage;
    QToolButton *nextPage;
    QToolButton *lastPage;
};

// Sends the key presses of the filters, sources and paging fields to filter (Enter searches).
void installSearchKeys(const SearchFormControls &controls, QObject *filter);

// "清空条件": empty filters, empty grid, page 1 of 1 with the page buttons off, state filter back to its first
// item, nothing selected.
void clearSearchForm(const SearchFormControls &controls);

// Applies a paging move to the paging fields (writing only what changed); true when the move asks for a search.
// A field that is no integer stops the move and changes nothing.
Result<bool> moveSearchPage(const SearchFormControls &controls, PagingMove move);

// The filters, the chosen state, stock and price values of a search. A list without a selected item stops the
// search with the default error, as reading past the end of its values would.
Result<SearchFilters> readSearchFilters(const SearchFormControls &controls);
// Fills an empty page field with "1" and an empty rows-per-page field with "50" (filledPageTexts) and returns
// the texts a search reads. A search does this first, so the filled texts stay whatever stops it afterwards.
SearchPageTexts fillEmptyPageFields(const SearchFormControls &controls);
// Shows a delivered page: its rows, the page count, row range, total, page buttons and the grid's record count.
void showSearchPage(const SearchFormControls &controls, const SearchPageResult &page);

// Opens the work database's table for appending (WorkPartsStore::openForAppend); a store that does not take
// appends afterwards stops with "数据原打开失败！", a database error with the default error box.
Outcome openWorkPartsForAppend(WorkPartsStore &store);
