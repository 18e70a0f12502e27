/*
 * Free functions that drive the widgets of a search form gathered in SearchFormControls: they
 * reset the form, read its filters and page fields, apply paging moves, show a delivered page, and
 * keep the select-all box and its tip in step with the grid's selection. A search first fills
 * empty page fields and then reads the filters, and its page is shown by showSearchPage. A paging
 * button goes through moveSearchPage, which rewrites the page fields before any search reads them.
 * The paging helpers write a field only when its text differs, and the select-all box is ticked
 * with its signals blocked, so reporting a selection never changes it.
 */
#include "publishing/SearchFormControls.h"

#include "core/PartRow.h"
#include "core/WorkPartsStore.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ComboValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <utility>

void showSelectTip(QLabel *tip, int count)
{
    tip->setText(QStringLiteral("已选中") + QString::number(count) + QStringLiteral("条记录"));
    // Wider than reserved (a count of seven digits or more): the room grows, and never shrinks again.
    tip->setMinimumWidth(std::max(tip->minimumWidth(), tip->sizeHint().width()));
}

// margin() is counted twice because the label's margin lies on both sides of its text.
void reserveSelectTipWidth(QLabel *tip)
{
    // Room for a count of up to six digits, so the buttons beside the tip stay where they are as it grows.
    tip->setMinimumWidth(tip->fontMetrics().horizontalAdvance(QStringLiteral("已选中000000条记录")) +
                         tip->margin() * 2 + 4);
}

void applySelectAllCheck(QCheckBox *selectAll, PartsGrid *grid, QLabel *tip)
{
    if (selectAll->isChecked())
        grid->selectAll();
    else
        grid->clearSelection();
    // The count is read back from the grid after the change, so the tip shows what the grid
    // selected rather than what the box says.
    showSelectTip(tip, grid->selectedCount());
}

void showGridSelection(PartsGrid *grid, QCheckBox *selectAll, QLabel *tip)
{
    const int selected = grid->selectedCount();
    {
        // Ticking the box here reports the selection; it must not select or clear rows itself.
        const QSignalBlocker blocker(selectAll);
        // Example: 10 rows with 10 selected ticks the box, and 10 with 9 clears it; an empty grid
        // never ticks it, although 0 >= 0 holds.
        selectAll->setChecked(grid->rowCount() > 0 && selected >= grid->rowCount());
    }
    showSelectTip(tip, selected);
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void installSearchKeys(const SearchFormControls &controls, QObject *filter)
{
    // Gathered into one list so that the null test below covers every widget.
    QList<QWidget *> widgets;
    for (QLineEdit *edit : controls.filters)
        widgets << edit;
    // pageCount, curRowNoRegion and rowCount get no filter, so Enter in them starts no search.
    widgets << controls.syncState << controls.stockFrom << controls.priceFrom << controls.pageIndex
            << controls.perPageRowCount;
    for (QWidget *widget : widgets)
        if (widget) // a source without companies has no price list
            widget->installEventFilter(filter);
}

void clearSearchForm(const SearchFormControls &controls)
{
    for (QLineEdit *edit : controls.filters)
        edit->clear();
    controls.grid->clear();
    controls.firstPage->setEnabled(false);
    controls.prevPage->setEnabled(false);
    controls.pageIndex->setText(QStringLiteral("1"));
    controls.pageCount->setText(QStringLiteral("1"));
    controls.nextPage->setEnabled(false);
    controls.lastPage->setEnabled(false);
    controls.curRowNoRegion->clear();
    controls.rowCount->clear();
    comboSelectIndex(controls.syncState, 0);
    controls.selectAll->setChecked(false);
    showSelectTip(controls.selectTip, 0);
}

Result<bool> moveSearchPage(const SearchFormControls &controls, PagingMove move)
{
    // The move gets the current page index and page count texts and returns new texts with a
    // search flag; a stopped move returns before any field is written.
    const Result<PagingFields> moved = move({controls.pageIndex->text(), controls.pageCount->text()});
    if (!moved.goesOn())
        return moved.outcome();
    if (moved->pageIndex != controls.pageIndex->text())
        controls.pageIndex->setText(moved->pageIndex);
    if (moved->pageCount != controls.pageCount->text())
        controls.pageCount->setText(moved->pageCount);
    return moved->search;
}

Result<SearchFilters> readSearchFilters(const SearchFormControls &controls)
{
    SearchFilters filters;
    // Targets in the order of controls.filters: the text of the i-th edit goes to the i-th
    // pointer, so both orders must change together.
    QString *texts[] = {&filters.partNo,    &filters.partName,
                        &filters.partNum,   &filters.partUniversalNum,
                        &filters.partModel, &filters.partUniversalMode,
                        &filters.oeNo,      &filters.brand,
                        &filters.area,      &filters.make,
                        &filters.partSpec,  &filters.standard};
    static_assert(std::size(texts) == 12);
    for (qsizetype i = 0; i < controls.filters.size(); ++i)
        *texts[i] = controls.filters.at(i)->text();
    const std::pair<QComboBox *, QString *> lists[] = {{controls.syncState, &filters.stateValue},
                                                       {controls.stockFrom, &filters.stockNo},
                                                       {controls.priceFrom, &filters.compNo}};
    // A missing combo (priceFrom on a source without companies) is skipped and leaves its value
    // empty; the first combo whose value cannot be read stops the whole read, filters included.
    for (const auto &[combo, value] : lists) {
        if (!combo)
            continue;
        const Result<QString> chosen = comboValueOf(combo);
        if (!chosen.goesOn())
            return chosen.outcome();
        *value = *chosen;
    }
    return filters;
}

SearchPageTexts fillEmptyPageFields(const SearchFormControls &controls)
{
    // Example: an empty page field beside a rows-per-page text of 20 gives "1" and "20", and only
    // the page field is rewritten.
    const SearchPageTexts filled = filledPageTexts({controls.pageIndex->text(), controls.perPageRowCount->text()});
    if (filled.pageIndex != controls.pageIndex->text())
        controls.pageIndex->setText(filled.pageIndex);
    if (filled.perPageRowCount != controls.perPageRowCount->text())
        controls.perPageRowCount->setText(filled.perPageRowCount);
    return filled;
}

void showSearchPage(const SearchFormControls &controls, const SearchPageResult &page)
{
    controls.grid->setRows(partRowFieldNames(), page.rows);
    // The summary gives the page count, row range and both button flags; the page index field is
    // left as the search read it.
    const SearchPageSummary report = page.summary();
    controls.pageCount->setText(QString::number(report.pageCount));
    controls.curRowNoRegion->setText(report.rowRegion());
    controls.rowCount->setText(QString::number(page.total));
    // Next and last share one flag, first and previous the other, so the buttons are enabled only
    // in pairs.
    controls.nextPage->setEnabled(report.nextEnabled);
    controls.lastPage->setEnabled(report.nextEnabled);
    controls.firstPage->setEnabled(report.prevEnabled);
    controls.prevPage->setEnabled(report.prevEnabled);
    // An empty result reads "记录数：0" rather than keeping the count of an earlier search.
    controls.grid->setFooterText(1, QStringLiteral("记录数：") + QString::number(page.total));
}

Outcome openWorkPartsForAppend(WorkPartsStore &store)
{
    // An error of the open itself is returned as it is; only a store that opened without error yet
    // does not append gets the warning below.
    const Outcome opened = store.openForAppend();
    if (!opened.goesOn())
        return opened;
    return store.appending()
               ? Outcome::goOn()
               : Outcome::message(QStringLiteral("数据原打开失败！"), QStringLiteral("警告"), MessageIcon::Warning);
}
