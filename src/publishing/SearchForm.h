#pragma once

#include "core/FieldMappingTypes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ErpDatabasePartsSource.h"
#include "publishing/SearchablePartsSource.h"

#include <QDialog>
#include <QJsonArray>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QDialog;
class SearchPanel;
class Session;
class AutoPublishRunner;
class ErpConnection;

namespace Ui
{
class SearchForm;
}
struct SearchPanelWidgets;

// The layout that the ERP database forms and the online ERP form share (SearchForm.ui), set up on a form
// that owns it. Only it knows the layout's widgets: the panel and the sources get theirs by role. What a
// source lacks is removed here, before anything is wired to it.
class SearchFormLayout
{
  public:
    explicit SearchFormLayout(QDialog *form);
    ~SearchFormLayout();
    SearchFormLayout(const SearchFormLayout &) = delete;
    SearchFormLayout &operator=(const SearchFormLayout &) = delete;

    SearchPanelWidgets panelWidgets() const;
    SearchSourceWidgets sourceWidgets() const;
    // Shows "字段配置" on its button and returns its action, for the form to bind.
    QAction *showFieldMapping();

    // The online ERP has no field mapping: its button and action go.
    void removeFieldMapping();
    // A source without companies: the price-source list and its label go.
    void removePriceSource();

  private:
    QDialog *m_form;
    std::unique_ptr<Ui::SearchForm> m_ui;
};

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

    // The ERP product's source kind and program version, which name its field mapping; empty on the bare form.
    const std::optional<ErpKind> erpKind;
    const QString softVersion;

    SearchFormLayout searchLayout;
    std::unique_ptr<ErpDatabasePartsSource> source;
    SearchPanel *panel;
};
