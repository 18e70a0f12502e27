#pragma once

#include "publishing/AutoPublishRunner.h"

#include <QObject>
#include <QPointer>

class QDialog;
class Session;
class QToolButton;
class AutoPublishRunner;
class PartsSource;
struct AutoPublishFields;

namespace Ui
{
class SearchForm;
}

// The search-and-upload panel that the ERP database forms and the online ERP form share: filters, state and
// source lists, the parts grid, the select-all box and its tip, paging with its Enter keys, "开始查询",
// "清除条件", "同步配件" and automatic publishing. What differs per source comes from its PartsSource.
class SearchPanel : public QObject
{
    Q_OBJECT

  public:
    // Wires the panel laid out on form by ui (setupUi done, source-specific widgets already dropped) to
    // source. session: the shop and user name of uploads; fields: what the publishing dialog is handed;
    // publisher: the program's, none in a form that publishes nothing by itself.
    SearchPanel(QDialog *form, Ui::SearchForm *ui, PartsSource &source, const Session &session,
                AutoPublishFields &fields, AutoPublishRunner *publisher);

    // The publisher the panel's automatic publishing follows.
    AutoPublishRunner *publisher() const { return m_publisher; }

  public slots:
    // "开始查询": unticks the select-all box where the selection follows the grid, then asks the source for
    // the page.
    void startSearch();
    void clearSearch();
    void showFirstPage();
    void showPreviousPage();
    void showNextPage();
    void showLastPage();
    void applySelectAll();
    void reflectGridSelection();
    // "同步配件": the selected rows go to the platform; the source stores the state of those that went up.
    void uploadSelected();
    void configurePublishing();
    void cancelPublishing();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void searchAfterMove(bool moved);
    void keyPressed(QObject *watched, int key);

    QDialog *m_form;
    Ui::SearchForm *m_ui;
    PartsSource &m_source;
    const Session &m_session;
    AutoPublishFields &m_fields;
    QPointer<AutoPublishRunner> m_publisher;
};

// The online ERP has no field mapping: drops the mapping button, its action and the hidden source-kind
// fields from a panel's layout, before the panel is wired.
void RemoveFieldMapping(Ui::SearchForm &ui);
