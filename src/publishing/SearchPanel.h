#pragma once

#include "publishing/AutoPublishRunner.h"
#include "publishing/PartsPanel.h"

#include <QPointer>

class QDialog;
class Session;
class QToolButton;
class AutoPublishRunner;
class SearchablePartsSource;
struct AutoPublishFields;

namespace Ui
{
class SearchForm;
}

// The search-and-upload panel that the ERP database forms and the online ERP form share: the parts panel
// with filters, state and source lists, paging with its Enter keys, "开始查询", "清除条件" and automatic
// publishing. What differs per source comes from its SearchablePartsSource.
class SearchPanel : public PartsPanel
{
    Q_OBJECT

  public:
    // Wires the panel laid out on form by ui (setupUi done, source-specific widgets already dropped) to
    // source. session: the shop and user name of uploads; fields: what the publishing dialog is handed;
    // publisher: the program's, none in a form that publishes nothing by itself.
    SearchPanel(QDialog *form, Ui::SearchForm *ui, SearchablePartsSource &source, const Session &session,
                AutoPublishFields &fields, AutoPublishRunner *publisher);

    // The publisher the panel's automatic publishing follows.
    AutoPublishRunner *publisher() const { return m_publisher; }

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
    void searchAfterMove(bool moved);
    void keyPressed(QObject *watched, int key);

    Ui::SearchForm *m_ui;
    SearchablePartsSource &m_searchSource;
    AutoPublishFields &m_fields;
    QPointer<AutoPublishRunner> m_publisher;
};

// The online ERP has no field mapping: drops the mapping button, its action and the hidden source-kind
// fields from a panel's layout, before the panel is wired.
void removeFieldMapping(Ui::SearchForm &ui);
