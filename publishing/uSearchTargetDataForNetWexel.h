#pragma once

#include "publishing/AutoPublishStart.h"
#include "publishing/PartsSource.h"
#include "publishing/SearchFormUploadFlow.h"
#include "shell/uBaseForm.h"

#include <QJsonArray>
#include <QPointer>

#include <functional>
#include <optional>

class Session;
struct TOnlineErpReply;
struct TOnlinePartsQuery;
struct TStateReportOutcome;
class TAutoPublisher;
class TFDConnection;
class TFDQuery;
class SearchPanel;

namespace Ui
{
class FrmBaseSearchTargetData;
}

// The search-and-upload form of the maker's online ERP service, for the account that the online-account
// dialog signed in (the session's online ERP address and account). Its companies and warehouses come from the service
// when it is shown; each search asks the service for one page of parts, shows it in the grid and appends every row to
// the local work database. It shows the search panel of the ERP database forms over the service as its parts source,
// without a field mapping: the columns are fixed. Automatic publishing starts from here as from those forms.
class TFrmSearchTargetDataForNetWexel : public TFrmBaseForm, public TAutoPublishFields, protected PartsSource
{
    Q_OBJECT

  public:
    // publisher: the program's, which runs the thread that "自动发布" starts.
    explicit TFrmSearchTargetDataForNetWexel(Session &session, QWidget *owner = nullptr,
                                             TAutoPublisher *publisher = nullptr);
    ~TFrmSearchTargetDataForNetWexel() override;

    TFDConnection *fDConnectionTemp; // the work database
    TFDQuery *FDQueryCommon;         // the part rows of the page shown
    TFDQuery *FDQueryTemp;

    // Follows the upload job keyno in the progress dialog and returns at once; ended gets true with its
    // failed parts when it ended with OK.
    void AfterUploadPartSearchResult(const QString &keyno, int selRecordCount, TUploadJobEnded ended);
    // Reports the state of each uploaded row that the list does not name to the service, while the form waits,
    // then marks the rows whose state it stored. A row whose state the service did not store keeps the state it
    // had; the dealer is told once how many.
    void AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType);
    // Starts the publishing thread on the signed-in account; returns only when it runs, else ends with Abort().
    void AutoRunPublish(const PublishingSettings &settings);

  public slots:
    void FormShow();
    void FormDestroy() {}
    void rzCmbPriceFromChange();
    void actBatchSyncExecute();

  protected:
    // The dealer's session: the online ERP account signed in to, and the shop and user name of uploads.
    Session &FSession;
    QPointer<TAutoPublisher> FPublisher;
    void showEvent(QShowEvent *event) override;

    // The online ERP service as the panel's parts source.
    QList<TColumnEh> gridColumns() const override;
    QList<TCodeItem> stateFilterItems() const override;
    // Asks the service for the page once the account and both sources are there.
    void searchPage() override;
    void uploadSelected() override { actBatchSyncExecute(); }
    void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) override
    {
        AfterUploadPartCallBack(failedParts, syncType);
    }
    void startPublishing(const PublishingSettings &settings) override { AutoRunPublish(settings); }

  private:
    void FormCreate();
    void OpenGridDataSet();
    // Appends the parts of a page to the grid data set (and so to the work database); the rows posted before
    // an error stay.
    void AppendParts(const QJsonArray &parts);
    // What follows a list request: false with the reason when the request failed or its reply could not be read.
    using TListLoaded = std::function<void(bool loaded, const QString &err)>;
    // Fills the company list from the reply to its request, then asks for the warehouses.
    void ShowCompanies(const TOnlineErpReply &reply);
    // Asks the service for the warehouses of a company and fills the stock source with them; then follows.
    void LoadWarehouseList(const QString &compNo, TListLoaded then);
    // Shows the page of parts that answered the search for query.
    void ShowPartsPage(const TOnlinePartsQuery &query, const TOnlineErpReply &reply);
    // Marks the uploaded rows whose state the service stored; outcomes are in the order of partNos.
    void MarkReportedRows(const std::optional<QJsonArray> &failedParts, int syncType, const QStringList &partNos,
                          const QList<TStateReportOutcome> &outcomes);

    Ui::FrmBaseSearchTargetData *ui;
    SearchPanel *panel;
};
