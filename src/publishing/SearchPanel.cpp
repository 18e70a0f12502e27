#include "publishing/SearchPanel.h"

#include "ui_SearchForm.h"

#include "core/Session.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/AnimatedPicture.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ComboValues.h"
#include "publishing/SearchForm.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchablePartsSource.h"

#include <QKeyEvent>
#include <QMovie>

namespace
{
// With a field mapping, the clear and mapping buttons carry each other's object names; each runs the action
// it shows. The form binds the mapping itself.
PartsPanelWidgets sharedWidgetsOf(Ui::SearchForm &ui)
{
    return {.grid = ui.partsView,
            .selectAll = ui.selectAllCheck,
            .selectTip = ui.selectTipLabel,
            .clearButton = ui.actFieldConfig ? ui.fieldConfigButton : ui.clearSearchButton,
            .clearAction = ui.actClearSearch,
            .uploadButton = ui.batchSyncButton,
            .uploadAction = ui.actBatchSync};
}
} // namespace

SearchPanel::SearchPanel(QDialog *form, Ui::SearchForm *ui, SearchablePartsSource &source, const Session &session,
                         AutoPublishFields &fields, AutoPublishRunner *publisher)
    : PartsPanel(form, sharedWidgetsOf(*ui), source, session), m_ui(ui), m_searchSource(source), m_fields(fields),
      m_publisher(publisher)
{
    followAutoPublisher(m_publisher, ui->autoPublishPanel);

    for (const CodeItem &item : source.stateFilterItems())
        comboAddItem(ui->syncStateCombo, item.text, item.value);
    comboSelectValue(ui->syncStateCombo, QStringLiteral("0"));

    const auto bindAction = [this](QToolButton *button, QAction *action, void (SearchPanel::*handler)()) {
        button->setDefaultAction(action);
        connectHandler(action, &QAction::triggered, this, handler);
    };
    bindAction(ui->startSearchButton, ui->actStartSearch, &SearchPanel::startSearch);
    bindAction(ui->publishConfigButton, ui->actPublishConfig, &SearchPanel::configurePublishing);

    connectHandler(ui->firstPageButton, &QToolButton::clicked, this, &SearchPanel::showFirstPage);
    connectHandler(ui->previousPageButton, &QToolButton::clicked, this, &SearchPanel::showPreviousPage);
    connectHandler(ui->nextPageButton, &QToolButton::clicked, this, &SearchPanel::showNextPage);
    connectHandler(ui->lastPageButton, &QToolButton::clicked, this, &SearchPanel::showLastPage);
    connectHandler(ui->cancelPublishButton, &QToolButton::clicked, this, &SearchPanel::cancelPublishing);

    installSearchKeys(searchFormControlsOf(*ui), this);
    setAnimatedPicture(ui->imgAutoPublish, AutoPublishPicture);
    // The picture of the automatic-publishing panel may be animated; a failure here must not stop the form.
    try {
        if (QMovie *movie = ui->imgAutoPublish->movie())
            movie->start();
    } catch (...) {
    }
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A field of a form that waits for an answer is disabled: its keys start nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget *>(watched)->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is handled here and still passes on to the widget.
        runHandler([&] { keyPressed(watched, key); });
    }
    return QObject::eventFilter(watched, event);
}

void SearchPanel::keyPressed(QObject *watched, int key)
{
    if (!isEnterKey(key))
        return;
    if (watched == m_ui->perPageRowCountEdit)
        searchAfterMove(moveSearchPage(searchFormControlsOf(*m_ui), pageMoveRowsPerPage));
    else
        startSearch();
}

void SearchPanel::startSearch()
{
    if (m_source.selectionFollowsGrid()) {
        m_ui->selectAllCheck->setChecked(false);
        showSelectTip(m_ui->selectTipLabel, 0);
    }
    m_searchSource.searchPage();
}

void SearchPanel::clearRows()
{
    clearSearchForm(searchFormControlsOf(*m_ui));
}

void SearchPanel::searchAfterMove(bool moved)
{
    if (moved)
        startSearch();
}

void SearchPanel::showFirstPage()
{
    searchAfterMove(moveSearchPage(searchFormControlsOf(*m_ui), pageMoveFirst));
}

void SearchPanel::showPreviousPage()
{
    searchAfterMove(moveSearchPage(searchFormControlsOf(*m_ui), pageMovePrev));
}

void SearchPanel::showNextPage()
{
    searchAfterMove(moveSearchPage(searchFormControlsOf(*m_ui), pageMoveNext));
}

void SearchPanel::showLastPage()
{
    searchAfterMove(moveSearchPage(searchFormControlsOf(*m_ui), pageMoveLast));
}

void SearchPanel::configurePublishing()
{
    runPublishingSettingsDialog(
        m_form, m_publisher, m_fields, m_ui->stockFromCombo, m_ui->priceFromCombo,
        [this](const PublishingSettings &settings) { m_searchSource.startPublishing(settings); });
}

void SearchPanel::cancelPublishing()
{
    cancelAutoPublish(m_form, m_publisher, m_ui->autoPublishPanel);
}

void removeFieldMapping(Ui::SearchForm &ui)
{
    delete ui.fieldConfigButton;
    delete ui.actFieldConfig;
    delete ui.erpProductLabel;
    delete ui.erpProductEdit;
    delete ui.programVersionEdit;
    ui.fieldConfigButton = nullptr;
    ui.actFieldConfig = nullptr;
    ui.erpProductLabel = nullptr;
    ui.erpProductEdit = nullptr;
    ui.programVersionEdit = nullptr;
}
