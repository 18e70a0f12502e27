#pragma once

#include "gui/uBaseForm.h"
#include "publishing/AutoPublishStart.h"
#include "gui/uBaseForm.h"

#include <QJsonArray>

#include <memory>
#include <optional>

class Session;
class TAutoPublisher;
class TFDConnection;
class TFDQuery;
class OnlineErpPartsSource;
class SearchPanel;

namespace Ui
{
class FrmBaseSearchTargetData;
}

// The search-and-upload form of the maker's online ERP service: the search panel of the ERP database forms
// over the online ERP as its parts source, without a field mapping (the columns are fixed). Its companies
// and warehouses are asked for when it is shown. Automatic publishing starts from here as from those forms.
class TFrmSearchTargetDataForNetWexel : public TFrmBaseForm, public TAutoPublishFields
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

    // Reports the state of the uploaded rows to the service (OnlineErpPartsSource::reportUploaded).
    void AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType);

  public slots:
    // "同步配件".
    void actBatchSyncExecute();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void FormCreate();

    Ui::FrmBaseSearchTargetData *ui;
    std::unique_ptr<OnlineErpPartsSource> source;
    SearchPanel *panel;
};
