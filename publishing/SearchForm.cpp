#include "publishing/SearchForm.h"

#include "ui_SearchForm.h"

#include "core/PartRow.h"
#include "platform/db/DbConnection.h"
#include "platform/base/Abort.h"
#include "publishing/ErpConnection.h"
#include "publishing/FieldMappingDialog.h"
#include "publishing/SearchGridLayout.h"
#include "publishing/SearchPanel.h"

SearchForm::SearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher, ErpConnection *dataModule)
    : SearchForm(session, owner, publisher, dataModule, nullptr)
{
}

SearchForm::SearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher, ErpConnection *dataModule,
                       const ErpProfileData *profile, const SourceMaker &makeSource)
    : QDialog(owner), ui(new Ui::SearchForm)
{
    ui->setupUi(this);
    const ErpDatabaseSourceContext context{this, ui, session, CommonFieldConfig, dataModule, publisher, profile};
    source = makeSource ? makeSource(context) : std::make_unique<ErpDatabasePartsSource>(context);
    panel = new SearchPanel(this, ui, *source, session, *this, publisher);
    // The clear and field-mapping buttons carry each other's object names; the panel binds the clear one.
    ui->clearSearchButton->setDefaultAction(ui->actFieldConfig);
    connect(ui->actFieldConfig, &QAction::triggered, this, [this] { RunHandler([this] { actFieldConfigExecute(); }); });
}

SearchForm::~SearchForm()
{
    // The panel goes before the source it asks.
    delete panel;
    delete ui;
}

void SearchForm::RemovePriceSource()
{
    ui->priceFromCombo->removeEventFilter(panel);
    delete ui->priceFromCombo;
    delete ui->priceFromLabel;
    ui->priceFromCombo = nullptr;
    ui->priceFromLabel = nullptr;
}

void SearchForm::actFieldConfigExecute()
{
    if (ExecuteFieldConfig(this, ui->erpProductEdit->text(), ui->programVersionEdit->text(), CommonFieldConfig))
        CreateGridLayoutByFieldConfig(CommonFieldConfig);
}

void SearchForm::actBatchSyncExecute()
{
    panel->uploadSelected();
}

void SearchForm::CreateGridLayoutByFieldConfig(FieldConfig &fieldConfig)
{
    if (fieldConfig.SoftType.isEmpty())
        return;
    PartsGrid *grid = ui->partsView;
    // The rows shown stay, and so does their count under the state column, which the search put there.
    const QString countFooter = grid->RowCount() > 0 ? grid->FooterText(1) : QString();
    grid->SetColumns(SearchGridColumns(fieldConfig));
    if (!countFooter.isEmpty())
        grid->SetFooterText(1, countFooter);
}

void SearchForm::AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType)
{
    source->reportUploaded(aJsonArray, syncType);
}

void SearchForm::FormCloseQuery()
{
    // Every later ERP database form needs the connection dialog again.
    if (const std::shared_ptr<DatabaseJobQueue> jobs = source->worker())
        ErpConnection::PostClose(*jobs);
}

void SearchForm::done(int result)
{
    RunHandler([this] { FormCloseQuery(); });
    QDialog::done(result);
}
