#include "publishing/SearchForm.h"

#include "ui_SearchForm.h"

#include "core/PartRow.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/ErpConnection.h"
#include "publishing/FieldMappingDialog.h"
#include "publishing/SearchGridLayout.h"
#include "publishing/SearchPanel.h"

SearchForm::SearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher, ErpConnection *erpConnection)
    : SearchForm(session, owner, publisher, erpConnection, nullptr)
{
}

SearchForm::SearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher, ErpConnection *erpConnection,
                       const ErpProfileData *profile, const SourceMaker &makeSource)
    : QDialog(owner), ui(new Ui::SearchForm)
{
    ui->setupUi(this);
    const ErpDatabaseSourceContext context{this, ui, session, commonFieldConfig, erpConnection, publisher, profile};
    source = makeSource ? makeSource(context) : std::make_unique<ErpDatabasePartsSource>(context);
    panel = new SearchPanel(this, ui, *source, session, *this, publisher);
    // The clear and field-mapping buttons carry each other's object names; the panel binds the clear one.
    ui->clearSearchButton->setDefaultAction(ui->actFieldConfig);
    connect(ui->actFieldConfig, &QAction::triggered, this, [this] { runHandler([this] { editFieldMapping(); }); });
}

SearchForm::~SearchForm()
{
    // The panel goes before the source it asks.
    delete panel;
    delete ui;
}

void SearchForm::removePriceSource()
{
    ui->priceFromCombo->removeEventFilter(panel);
    delete ui->priceFromCombo;
    delete ui->priceFromLabel;
    ui->priceFromCombo = nullptr;
    ui->priceFromLabel = nullptr;
}

void SearchForm::editFieldMapping()
{
    if (runFieldMappingDialog(this, ui->erpProductEdit->text(), ui->programVersionEdit->text(), commonFieldConfig))
        createGridLayoutByFieldConfig(commonFieldConfig);
}

void SearchForm::uploadCheckedParts()
{
    panel->uploadSelected();
}

void SearchForm::createGridLayoutByFieldConfig(FieldConfig &fieldConfig)
{
    if (!fieldConfig.kind)
        return;
    PartsGrid *grid = ui->partsView;
    // The rows shown stay, and so does their count under the state column, which the search put there.
    const QString countFooter = grid->rowCount() > 0 ? grid->footerText(1) : QString();
    grid->setColumns(searchGridColumns(fieldConfig));
    if (!countFooter.isEmpty())
        grid->setFooterText(1, countFooter);
}

void SearchForm::reportUploadedParts(std::optional<QJsonArray> failedParts, int syncType)
{
    source->reportUploaded(failedParts, syncType);
}

void SearchForm::closeErpConnection()
{
    // Every later ERP database form needs the connection dialog again.
    if (const std::shared_ptr<DatabaseJobQueue> jobs = source->worker())
        ErpConnection::postClose(*jobs);
}

void SearchForm::done(int result)
{
    runHandler([this] { closeErpConnection(); });
    QDialog::done(result);
}
