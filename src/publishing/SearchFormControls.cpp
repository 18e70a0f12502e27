#include "publishing/SearchFormControls.h"

#include "core/WorkPartsStore.h"
#include "platform/base/Abort.h"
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

void showSelectTip(QLabel *tip, int count)
{
    tip->setText(QStringLiteral("已选中") + QString::number(count) + QStringLiteral("条记录"));
    // Wider than reserved (a count of seven digits or more): the room grows, and never shrinks again.
    tip->setMinimumWidth(std::max(tip->minimumWidth(), tip->sizeHint().width()));
}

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
    showSelectTip(tip, grid->selectedCount());
}

void showGridSelection(PartsGrid *grid, QCheckBox *selectAll, QLabel *tip)
{
    const int selected = grid->selectedCount();
    {
        // Ticking the box here reports the selection; it must not select or clear rows itself.
        const QSignalBlocker blocker(selectAll);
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
    QList<QWidget *> widgets;
    for (QLineEdit *edit : controls.filters)
        widgets << edit;
    widgets << controls.syncState << controls.stockFrom << controls.priceFrom << controls.pageIndex
            << controls.perPageRowCount;
    for (QWidget *widget : widgets)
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

bool moveSearchPage(const SearchFormControls &controls, PagingFields (*move)(PagingFields))
{
    const PagingFields moved = move({controls.pageIndex->text(), controls.pageCount->text()});
    if (moved.pageIndex != controls.pageIndex->text())
        controls.pageIndex->setText(moved.pageIndex);
    if (moved.pageCount != controls.pageCount->text())
        controls.pageCount->setText(moved.pageCount);
    return moved.search;
}

void fillEmptyPageFields(const SearchFormControls &controls)
{
    if (controls.pageIndex->text().trimmed().isEmpty())
        controls.pageIndex->setText(QStringLiteral("1"));
    if (controls.perPageRowCount->text().trimmed().isEmpty())
        controls.perPageRowCount->setText(QStringLiteral("50"));
}

SearchPageInput readSearchPageInput(QWidget *form, const SearchFormControls &controls)
{
    fillEmptyPageFields(controls);
    SearchPageInput input;
    input.perPageText = controls.perPageRowCount->text().trimmed();
    input.perPage = integerFromText(input.perPageText);
    input.page = integerFromText(controls.pageIndex->text().trimmed());
    // A page count needs at least one row per page, and rows are numbered from 1.
    if (input.perPage < 1) {
        showMessage(form, QStringLiteral("每页条数必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
        abortSilently();
    }
    if (input.page < 1) {
        showMessage(form, QStringLiteral("页码必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
        abortSilently();
    }
    return input;
}

void showSearchPage(const SearchFormControls &controls, const SearchPageSummary &report, qint64 total)
{
    controls.pageCount->setText(QString::number(report.pageCount));
    controls.curRowNoRegion->setText(report.rowRegion());
    controls.rowCount->setText(QString::number(total));
    controls.nextPage->setEnabled(report.nextEnabled);
    controls.lastPage->setEnabled(report.nextEnabled);
    controls.firstPage->setEnabled(report.prevEnabled);
    controls.prevPage->setEnabled(report.prevEnabled);
    // An empty result reads "记录数：0" rather than keeping the count of an earlier search.
    controls.grid->setFooterText(1, QStringLiteral("记录数：") + QString::number(total));
}

void openPartsInfoForAppend(WorkPartsStore &store, QWidget *parent)
{
    if (!carryOn(store.openForAppend(), parent))
        abortSilently();
    if (!store.appending()) {
        showMessage(parent, QStringLiteral("数据原打开失败！"), QStringLiteral("警告"), MessageIcon::Warning);
        abortSilently();
    }
}
