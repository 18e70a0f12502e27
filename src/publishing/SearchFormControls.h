#pragma once

#include "core/SearchPaging.h"

#include <QList>
#include <QString>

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
    QList<QLineEdit *> filters;
    QComboBox *syncState;
    QComboBox *stockFrom;
    QComboBox *priceFrom;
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

template <class TUi> SearchFormControls searchFormControlsOf(TUi &ui)
{
    return {{ui.partNoEdit, ui.partNameEdit, ui.partNumEdit, ui.partUniversalNumEdit, ui.partModelEdit,
             ui.partUniversalModeEdit, ui.oeNoEdit, ui.brandEdit, ui.areaEdit, ui.makeEdit, ui.partSpecEdit,
             ui.standardEdit},
            ui.syncStateCombo,
            ui.stockFromCombo,
            ui.priceFromCombo,
            ui.partsView,
            ui.selectAllCheck,
            ui.selectTipLabel,
            ui.pageIndexEdit,
            ui.pageCountEdit,
            ui.perPageRowCountEdit,
            ui.curRowNoRegionEdit,
            ui.rowCountEdit,
            ui.firstPageButton,
            ui.previousPageButton,
            ui.nextPageButton,
            ui.lastPageButton};
}

// Sends the key presses of the filters, sources and paging fields to filter (Enter searches).
void installSearchKeys(const SearchFormControls &controls, QObject *filter);

// "清空条件": empty filters, empty grid, page 1 of 1 with the page buttons off, state filter back to its first
// item, nothing selected.
void clearSearchForm(const SearchFormControls &controls);

// Applies a paging move to the paging fields (writing only what changed); true when the move asks for a search.
bool moveSearchPage(const SearchFormControls &controls, PagingFields (*move)(PagingFields));

// The page a search asks for, read from the paging fields.
struct SearchPageInput {
    int page = 1;
    int perPage = 50;
    QString perPageText;
};
// Fills an empty page field with "1" and an empty rows-per-page field with "50". A search does this first, so
// the defaults stay even when reading its sources fails afterwards.
void fillEmptyPageFields(const SearchFormControls &controls);
// Fills the empty paging fields, then reads both; a text that is not an integer raises Exception, a value below
// 1 is refused over form and ends in abortSilently().
SearchPageInput readSearchPageInput(QWidget *form, const SearchFormControls &controls);
// Shows what a search delivered: page count, row range, total, page buttons and the grid's record count.
void showSearchPage(const SearchFormControls &controls, const SearchPageSummary &report, qint64 total);

// Opens the work database's table for appending (WorkPartsStore::openForAppend); a failure shows the default
// error with the driver's words, and a store that does not take appends afterwards gives "数据原打开失败！"; both
// end in the silent abort.
void openPartsInfoForAppend(WorkPartsStore &store, QWidget *parent = nullptr);
