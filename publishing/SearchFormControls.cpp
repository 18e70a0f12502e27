/*
 * Helpers that drive the search form's widgets through one SearchFormControls bundle: the
 * selection tip and select-all box, Enter-key routing, clearing, the paging fields and the page
 * summary after a search. Selection helpers never shrink the tip, so the buttons beside it keep
 * their place. ReadSearchPageInput fills blank paging fields before parsing them and refuses
 * values below 1. MoveSearchPage applies a paging move to the fields' texts and reports whether a
 * search should follow. Refusals show a warning over the form and end in Abort().
 */
#include "publishing/SearchFormControls.h"

#include "core/WorkPartsStore.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ComboValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

void ShowSelectTip(QLabel *tip, int count)
{
    tip->setText(QStringLiteral("已选中") + QString::number(count) + QStringLiteral("条记录"));
    // Wider than reserved (a count of seven digits or more): the room grows, and never shrinks again.
    tip->setMinimumWidth(std::max(tip->minimumWidth(), tip->sizeHint().width()));
}

void ReserveSelectTipWidth(QLabel *tip)
{
    // Room for a count of up to six digits, so the buttons beside the tip stay where they are as it grows.
    tip->setMinimumWidth(tip->fontMetrics().horizontalAdvance(QStringLiteral("已选中000000条记录")) +
                         tip->margin() * 2 + 4);
}

// The tip shows the grid's own count after the change, so ticking the box over an empty grid still
// reads 0.
void ApplySelectAll(QCheckBox *selectAll, PartsGrid *grid, QLabel *tip)
{
    if (selectAll->isChecked())
        grid->SelectAll();
    else
        grid->ClearSelection();
    ShowSelectTip(tip, grid->SelectedCount());
}

void ReflectGridSelection(PartsGrid *grid, QCheckBox *selectAll, QLabel *tip)
{
    const int selected = grid->SelectedCount();
    {
        // Ticking the box here reports the selection; it must not select or clear rows itself.
        const QSignalBlocker blocker(selectAll);
        // Ticked only when the grid has rows and all of them are selected: 0 rows with 0 selected
        // gives false, and 5 rows with 5 selected gives true.
        selectAll->setChecked(grid->RowCount() > 0 && selected >= grid->RowCount());
    }
    ShowSelectTip(tip, selected);
}

bool IsEnterKey(int key)
{
    // Both the main Return key and the keypad Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void InstallSearchKeys(const SearchFormControls &controls, QObject *filter)
{
    QList<QWidget *> widgets;
    for (QLineEdit *edit : controls.Filters)
        widgets << edit;
    // The state and source combos and both paging fields also get the filter, so Enter in any of
    // them reaches the filter object, like Enter in a filter edit.
    widgets << controls.SyncState << controls.StockFrom << controls.PriceFrom << controls.PageIndex
            << controls.PerPageRowCount;
    for (QWidget *widget : widgets)
        widget->installEventFilter(filter);
}

// Returns the form to its state before any search: page 1 of 1, every paging button disabled, the
// state filter on its first item and nothing selected.
void ClearSearchForm(const SearchFormControls &controls)
{
    for (QLineEdit *edit : controls.Filters)
        edit->clear();
    controls.Grid->Clear();
    controls.FirstPage->setEnabled(false);
    controls.PrevPage->setEnabled(false);
    controls.PageIndex->setText(QStringLiteral("1"));
    controls.PageCount->setText(QStringLiteral("1"));
    controls.NextPage->setEnabled(false);
    controls.LastPage->setEnabled(false);
    controls.CurRowNoRegion->clear();
    controls.RowCount->clear();
    ComboSelectIndex(controls.SyncState, 0);
    controls.SelectAll->setChecked(false);
    ShowSelectTip(controls.SelectTip, 0);
}

// The move sees only the two fields' texts. Only a field whose text changed is written back. The
// result says whether the caller should search.
bool MoveSearchPage(const SearchFormControls &controls, PagingFields (*move)(PagingFields))
{
    const PagingFields moved = move({controls.PageIndex->text(), controls.PageCount->text()});
    if (moved.PageIndex != controls.PageIndex->text())
        controls.PageIndex->setText(moved.PageIndex);
    if (moved.PageCount != controls.PageCount->text())
        controls.PageCount->setText(moved.PageCount);
    return moved.Search;
}

// Blank fields take page 1 and 50 rows per page, so a blank field never reaches the integer parse.
void FillEmptyPageFields(const SearchFormControls &controls)
{
    if (controls.PageIndex->text().trimmed().isEmpty())
        controls.PageIndex->setText(QStringLiteral("1"));
    if (controls.PerPageRowCount->text().trimmed().isEmpty())
        controls.PerPageRowCount->setText(QStringLiteral("50"));
}

SearchPageInput ReadSearchPageInput(QWidget *form, const SearchFormControls &controls)
{
    FillEmptyPageFields(controls);
    SearchPageInput input;
    input.PerPageText = controls.PerPageRowCount->text().trimmed();
    // StrToInt throws on text that is not a whole number, before either range test runs.
    input.PerPage = StrToInt(input.PerPageText);
    input.Page = StrToInt(controls.PageIndex->text().trimmed());
    // A page count needs at least one row per page, and rows are numbered from 1.
    if (input.PerPage < 1) {
        ShowMessage(form, QStringLiteral("每页条数必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
        Abort();
    }
    if (input.Page < 1) {
        ShowMessage(form, QStringLiteral("页码必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
        Abort();
    }
    return input;
}

// Next and Last share one flag, as do First and Prev.
void ShowSearchPage(const SearchFormControls &controls, const SearchPageSummary &report, qint64 total)
{
    controls.PageCount->setText(QString::number(report.PageCount));
    controls.CurRowNoRegion->setText(report.RowRegion());
    controls.RowCount->setText(QString::number(total));
    controls.NextPage->setEnabled(report.NextEnabled);
    controls.LastPage->setEnabled(report.NextEnabled);
    controls.FirstPage->setEnabled(report.PrevEnabled);
    controls.PrevPage->setEnabled(report.PrevEnabled);
    // An empty result reads "记录数：0" rather than keeping the count of an earlier search.
    controls.Grid->SetFooterText(1, QStringLiteral("记录数：") + QString::number(total));
}

// The open must leave the store appending; otherwise the warning is shown and the caller ends with
// Abort().
void OpenPartsInfoForAppend(WorkPartsStore &store, QWidget *parent)
{
    store.OpenForAppend();
    if (!store.Appending()) {
        ShowMessage(parent, QStringLiteral("数据原打开失败！"), QStringLiteral("警告"), MessageIcon::Warning);
        Abort();
    }
}
