#pragma once

#include "core/FieldMappingTypes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ErpDatabasePartsSource.h"

#include <QDialog>
#include <QJsonArray>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class SearchPanel;
class Session;
class AutoPublishRunner;
class ErpConnection;

namespace Ui
{
class SearchForm;
}

// The common search-and-upload form of the ERP database sources: the search panel over the ERP database as
// its parts source (ErpDatabasePartsSource), with the grid laid out from the field mapping. The forms of the
// four ERP products derive from it and name their profile; the bare form has none and neither searches nor
// publishes. The automatic publishing fields come from AutoPublishFields (AutoPublishStart.cpp).
class SearchForm : public QDialog, public AutoPublishFields
{
    Q_OBJECT

  public:
    // publisher: the program's, which starts and stops the thread of automatic publishing; none in a form
    // that publishes nothing by itself. erpConnection: the program's, whose shared connection the queries use.
    explicit SearchForm(Session &session, QWidget *owner = nullptr, AutoPublishRunner *publisher = nullptr,
                        ErpConnection *erpConnection = nullptr);
    ~SearchForm() override;

    // The form's current field mapping: read from Config.ini when an ERP form is shown, replaced by the
    // field-mapping action.
    FieldConfig commonFieldConfig;

    // Rebuilds the grid's columns from a mapping; a mapping without source kind leaves them as they are.
    void createGridLayoutByFieldConfig(FieldConfig &fieldConfig);

    // Writes the state syncType + 1 to every selected row the failed-parts list does not name, in the grid
    // and in the ERP database (ErpDatabasePartsSource::reportUploaded).
    void reportUploadedParts(std::optional<QJsonArray> failedParts, int syncType);

  public slots:
    void editFieldMapping();
    // "同步配件": uploads the selected rows and writes their new state back (reportUploadedParts).
    void uploadCheckedParts();

    // Closing always succeeds; it drops the shared ERP connection (after a statement still running, whose
    // result nobody takes any more).
    void closeErpConnection();

  protected:
    // Makes the form's source once its layout is set up; the ERP database source by default.
    using SourceMaker = std::function<std::unique_ptr<ErpDatabasePartsSource>(const ErpDatabaseSourceContext &)>;
    // profile: the ERP product whose statements the source runs; none on the bare form.
    SearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher, ErpConnection *erpConnection,
               const ErpProfileData *profile, const SourceMaker &makeSource = {});

    void done(int result) override;

    // Drops the price-source list and its label (a source without companies).
    void removePriceSource();

    Ui::SearchForm *ui;
    std::unique_ptr<ErpDatabasePartsSource> source;
    SearchPanel *panel;
};
