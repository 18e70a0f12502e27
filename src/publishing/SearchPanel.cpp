/*
 * SearchPanel ties a search form's widgets to a searchable parts source. The constructor fills the
 * state filter, binds the search and publishing actions and the paging buttons, and installs the
 * panel as key filter on the search fields. Every search, whether it comes from the action, Enter
 * or a paging button, goes through startSearch. startSearch lets the source prepare while the form
 * is busy, then builds the request from the form and hands the delivered page to showSearchPage.
 * Paging first rewrites the page fields through moveSearchPage and searches only when the move
 * asks for it. Publishing settings and cancelling go to the shared automatic-publishing helpers
 * with the panel's publisher and fields.
 */
#include "publishing/SearchPanel.h"

#include "core/Session.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/AnimatedPicture.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ComboValues.h"
#include "publishing/SearchablePartsSource.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QToolButton>

// The base panel and m_searchSource get the same source, the latter in its searchable type for the
// search and publishing calls.
SearchPanel::SearchPanel(QDialog *form, const SearchPanelWidgets &widgets, SearchablePartsSource &source,
                         const Session &session, AutoPublishFields &fields, AutoPublishRunner *publisher)
    : PartsPanel(form, widgets.parts, source, session), m_widgetsByRole(widgets), m_searchSource(source),
      m_fields(fields), m_publisher(publisher)
{
    followAutoPublisher(m_publisher, widgets.autoPublishPanel);

    QComboBox *syncState = widgets.controls.syncState;
    for (const CodeItem &item : source.stateFilterItems())
        comboAddItem(syncState, item.text, item.value);
    comboSelectValue(syncState, QStringLiteral("0"));

    // The button shows and triggers the action, and the action runs the handler, so the button and
    // any other trigger of the action run the same slot.
    const auto bindAction = [this](QToolButton *button, QAction *action, void (SearchPanel::*handler)()) {
        button->setDefaultAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    bindAction(widgets.startSearchButton, widgets.startSearchAction, &SearchPanel::startSearch);
    bindAction(widgets.publishConfigButton, widgets.publishConfigAction, &SearchPanel::configurePublishing);

    const SearchFormControls &controls = widgets.controls;
    connect(controls.firstPage, &QToolButton::clicked, this, &SearchPanel::showFirstPage);
    connect(controls.prevPage, &QToolButton::clicked, this, &SearchPanel::showPreviousPage);
    connect(controls.nextPage, &QToolButton::clicked, this, &SearchPanel::showNextPage);
    connect(controls.lastPage, &QToolButton::clicked, this, &SearchPanel::showLastPage);
    connect(widgets.cancelPublishButton, &QToolButton::clicked, this, &SearchPanel::cancelPublishing);

    // The panel is the filter, so the keys of the search fields reach eventFilter below.
    installSearchKeys(controls, this);
    setAnimatedPicture(widgets.autoPublishPicture, AutoPublishPicture);
    // The picture of the automatic-publishing panel may be animated; a failure here must not stop the form.
    try {
        if (QMovie *movie = widgets.autoPublishPicture->movie())
            movie->start();
    } catch (...) {
    }
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A field of a form that waits for an answer is disabled: its keys start nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget *>(watched)->isEnabled())
        keyPressed(watched, static_cast<QKeyEvent *>(event)->key()); // Enter still passes on to the widget
    // The base result is returned, so no key is consumed here.
    return QObject::eventFilter(watched, event);
}

void SearchPanel::keyPressed(QObject *watched, int key)
{
    if (!isEnterKey(key))
        return;
    // Enter in the rows-per-page field first applies the new page size to the page fields, and
    // searches only when that move asks for it.
    if (watched == m_widgetsByRole.controls.perPageRowCount)
        searchAfterMove(pageMoveRowsPerPage);
    else
        startSearch();
}

Result<SearchRequest> SearchPanel::searchRequest()
{
    const SearchFormControls &controls = m_widgetsByRole.controls;
    const SearchPageTexts filled = fillEmptyPageFields(controls);
    const Result<SearchFilters> filters = readSearchFilters(controls);
    if (!filters.goesOn())
        return filters.outcome();
    const Result<SearchPageRequest> page = searchPageFromTexts(filled);
    if (!page.goesOn())
        return page.outcome();
    return SearchRequest{*filters, *page};
}

void SearchPanel::startSearch()
{
    const SearchFormControls &controls = m_widgetsByRole.controls;
    // Only a source whose selection follows the grid drops the selection before the search.
    if (m_source.selectionFollowsGrid()) {
        controls.selectAll->setChecked(false);
        showSelectTip(controls.selectTip, 0);
    }
    // controls is copied into the callbacks, and the form is read only once the source reports it
    // is ready; a stop at either step goes to carryOn over the form.
    m_searchSource.prepareSearchWhileBusy([this, controls](const Outcome &prepared) {
        if (!carryOn(prepared, m_form))
            return;
        const Result<SearchRequest> request = searchRequest();
        if (!carryOn(request, m_form))
            return;
        m_searchSource.searchPage(*request,
                                  [controls](const SearchPageResult &page) { showSearchPage(controls, page); });
    });
}

void SearchPanel::clearRows()
{
    clearSearchForm(m_widgetsByRole.controls);
}

void SearchPanel::searchAfterMove(PagingMove move)
{
    const Result<bool> search = moveSearchPage(m_widgetsByRole.controls, move);
    // The short-circuit reads the flag only when the move went on.
    if (carryOn(search, m_form) && *search)
        startSearch();
}

void SearchPanel::showFirstPage()
{
    searchAfterMove(pageMoveFirst);
}

void SearchPanel::showPreviousPage()
{
    searchAfterMove(pageMovePrev);
}

void SearchPanel::showNextPage()
{
    searchAfterMove(pageMoveNext);
}

void SearchPanel::showLastPage()
{
    searchAfterMove(pageMoveLast);
}

void SearchPanel::configurePublishing()
{
    // priceFrom may be null here, for a source without companies.
    runPublishingSettingsDialog(
        m_form, m_publisher, m_fields, m_widgetsByRole.controls.stockFrom, m_widgetsByRole.controls.priceFrom,
        [this](const PublishingSettings &settings) { carryOn(m_searchSource.startPublishing(settings), m_form); });
}

void SearchPanel::cancelPublishing()
{
    cancelAutoPublish(m_form, m_publisher, m_widgetsByRole.autoPublishPanel);
}
