#pragma once

#include "gui/BaseDialog.h"
#include "publishing/AutoPublishStart.h"

#include <QJsonArray>

#include <memory>
#include <optional>

class Session;
class AutoPublishRunner;
class OnlineErpPartsSource;
class SearchPanel;
class SearchFormLayout;

// The search-and-upload form of the maker's online ERP service: the search panel of the ERP database forms
// over the online ERP as its parts source, without a field mapping (the columns are fixed). Its companies
// and warehouses are asked for when it is shown. Automatic publishing starts from here as from those forms.
class OnlineErpSearchForm : public BaseDialog, public AutoPublishFields
{
    Q_OBJECT

  public:
    // publisher: the program's, which runs the thread that "自动发布" starts.
    explicit OnlineErpSearchForm(Session &session, QWidget *owner = nullptr, AutoPublishRunner *publisher = nullptr);
    ~OnlineErpSearchForm() override;

    // Reports the state of the uploaded rows to the service (OnlineErpPartsSource::reportUploaded).
    void reportUploadedParts(std::optional<QJsonArray> failedParts, int syncType);

  public slots:
    // "同步配件".
    void uploadCheckedParts();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    std::unique_ptr<SearchFormLayout> searchLayout;
    std::unique_ptr<OnlineErpPartsSource> source;
    SearchPanel *panel;
};
