#pragma once

#include "core/SearchPaging.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/PartsPanel.h"
#include "publishing/SearchFormControls.h"

#include <QPointer>

class QDialog;
class QLabel;
class Session;
class QToolButton;
class AutoPublishRunner;
class SearchablePartsSource;
struct AutoPublishFields;

// The widgets of a search panel by their role; the form that lays them out owns them.
struct SearchPanelWidgets {
    SearchFormControls controls;
    PartsPanelWidgets parts;
    QToolButton *startSearchButton = nullptr;
    QAction *startSearchAction = nullptr;
    QToolButton *publishConfigButton = nullptr;
    QAction *publishConfigAction = nullptr;
    QToolButton *cancelPublishButton = nullptr;
    QWidget *autoPublishPanel = nullptr;
    QLabel *autoPublishPicture = nullptr;
};

// The search-and-upload panel that the ERP database forms and the online ERP form share: the parts panel
// with filters, state and source lists, paging with its Enter keys, "开始查询", "清除条件" and automatic
// publishing. What differs per source comes from its SearchablePartsSource, which gets a request and
// delivers a page.
class SearchPanel : public PartsPanel
{
    Q_OBJECT

  public:
    // Wires the panel's widgets on form (laid out, source-specific widgets already removed) to source.
    // session: the shop and user name of uploads; fields: what the publishing dialog is handed; publisher:
    // the program's, none in a form that publishes nothing by itself.
    SearchPanel(QDialog *form, const SearchPanelWidgets &widgets, SearchablePartsSource &source, const Session &session,
                AutoPublishFields &fields, AutoPublishRunner *publisher);

    // The publisher the panel's automatic publishing follows.
    AutoPublishRunner *publisher() const { return m_publisher; }

    // The request the filters and paging fields name; empty paging fields are filled in (and stay so) first.
    Result<SearchRequest> searchRequest();

  public slots:
    // "开始查询": unticks the select-all box where the selection follows the grid, then asks the source for
    // the page.
    void startSearch();
    // "清除条件": the filters and paging fields start over as well as the grid.
    void clearRows() override;
    void showFirstPage();
    void showPreviousPage();
    void showNextPage();
    void showLastPage();
    void configurePublishing();
    void cancelPublishing();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void searchAfterMove(PagingMove move);
    void keyPressed(QObject *watched, int key);

    SearchPanelWidgets m_widgetsByRole;
    SearchablePartsSource &m_searchSource;
    AutoPublishFields &m_fields;
    QPointer<AutoPublishRunner> m_publisher;
};
