#pragma once

#include "core/FieldMappingTypes.h"
#include "platform/vcl/PartsGrid.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/PartsSource.h"
#include "publishing/SearchFormUploadFlow.h"

#include <QDialog>
#include <QJsonArray>
#include <QPointer>

#include <memory>
#include <optional>

class QComboBox;
class DatabaseJobQueue;
class SearchPanel;
class Session;
class TAutoPublisher;
class ErpConnection;
class DataSet;

// Defines the part row's fields on a grid data set: PartNo is its key, and the two state fields take no
// part in the inserts that posting generates.
void DefinePartRowFields(DataSet &dataSet);
// The rows of an open data set as grid records (field name -> value), in the data set's order.
QList<TGridRecord> DataSetRecords(const DataSet &dataSet);

namespace Ui
{
class SearchForm;
}

// The common search-and-upload form of the ERP database sources: the search panel over the ERP database as
// its parts source, with the grid laid out from the field mapping. The forms of the four ERP products derive
// from it; each runs its own parts query through SearchData().
// The automatic publishing fields come from TAutoPublishFields (AutoPublishStart.cpp).
class SearchForm : public QDialog, public TAutoPublishFields, protected PartsSource
{
    Q_OBJECT

  public:
    // publisher: the program's, which starts and stops the thread of automatic publishing; none in a form
    // that publishes nothing by itself. dataModule: the program's, whose shared connection the queries use.
    explicit SearchForm(Session &session, QWidget *owner = nullptr, TAutoPublisher *publisher = nullptr,
                                      ErpConnection *dataModule = nullptr);
    ~SearchForm() override;

    // The form's current field mapping: read from Config.ini when an ERP form is shown, replaced by the
    // field-mapping action.
    TFieldConfig CommonFieldConfig;

    // Starts the publishing thread; returns only when it runs, else ends with Abort(). The base has no source.
    virtual void AutoRunPublish(const PublishingSettings &settings);

    // The fields of the part rows the grid shows. The rows themselves come from the worker of the shared ERP
    // connection, which runs the form's statements (Worker()); this data set is never opened on the GUI thread.
    DataSet *FPartsQuery;

    // Rebuilds the grid's columns from a mapping; a mapping without source kind leaves them as they are.
    void CreateGridLayOutByFieldConfig(TFieldConfig &fieldConfig);

    // Follows an asynchronous upload job in the progress dialog and returns at once; ended gets true with the
    // job's failed parts (none when it listed none) once it has ended with OK, false otherwise.
    void AfterUploadPartSearchResult(const QString &keyno, int selRecordCount, TUploadJobEnded ended);
    // Writes the state syncType + 1 to every selected row the failed-parts list does not name, in the grid
    // and in the ERP database.
    void AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType);

  public slots:
    void actFieldConfigExecute();
    // "同步配件": uploads the selected rows and writes their new state back (AfterUploadPartCallBack).
    void actBatchSyncExecute();

    // Closing always succeeds; it drops the shared ERP connection (after a statement still running, whose
    // result nobody takes any more).
    void FormCloseQuery();

  protected:
    // The dealer's session: the shop and user name of uploads and of the publishing thread.
    Session &FSession;
    QPointer<TAutoPublisher> FPublisher;
    // The program's: its shared connection's worker runs the form's statements.
    QPointer<ErpConnection> FDataModule;
    // The jobs of the shared ERP connection's worker; none without a data module.
    std::shared_ptr<DatabaseJobQueue> Worker() const;
    // The form's parts query over the filters, sources and paging fields; the base form has none.
    virtual void SearchData() {}

    // The ERP database as the panel's parts source.
    QList<TColumnEh> gridColumns() const override;
    QList<TCodeItem> stateFilterItems() const override;
    void searchPage() override { SearchData(); }
    void reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType) override
    {
        AfterUploadPartCallBack(failedParts, syncType);
    }
    void startPublishing(const PublishingSettings &settings) override { AutoRunPublish(settings); }

    void done(int result) override;

    // Drops the price-source list and its label (a source without companies).
    void RemovePriceSource();

    Ui::SearchForm *ui;
    SearchPanel *panel;
};
