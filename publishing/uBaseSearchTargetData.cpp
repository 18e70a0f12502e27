#include "publishing/uBaseSearchTargetData.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/PartRow.h"
#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/vcl/Abort.h"
#include "publishing/ErpConnection.h"
#include "publishing/SearchGridLayout.h"
#include "publishing/SearchPanel.h"
#include "publishing/uFieldConfig.h"

namespace
{
TFieldType FieldTypeOf(TPartRowType type)
{
    switch (type) {
    case TPartRowType::Int64: return TFieldType::ftLargeint;
    case TPartRowType::Int32: return TFieldType::ftInteger;
    case TPartRowType::Decimal: return TFieldType::ftBCD;
    case TPartRowType::Text: break;
    }
    return TFieldType::ftString;
}
} // namespace

void DefinePartRowFields(TFDQuery &dataSet)
{
    for (const TPartRowField &field : PartRowFields()) {
        TFDField &defined = dataSet.DefineField(field.Name, FieldTypeOf(field.Type), field.Width);
        defined.Required = field.Required;
        defined.InUpdate = !field.Name.startsWith(QLatin1String("QelSyncState"));
    }
}

QList<TGridRecord> DataSetRecords(const TFDQuery &dataSet)
{
    // Every record has the same keys: each starts as a copy of one record holding them all and then takes
    // its values in key order, without a search for each key. With two fields of one name the later one
    // counts, as when it was inserted last.
    TGridRecord keys;
    for (int field = 0; field < dataSet.FieldCount(); ++field)
        keys.insert(dataSet.Fields(field).FieldName(), field);
    QList<int> fieldOfKey;
    for (const QVariant &field : std::as_const(keys))
        fieldOfKey << field.toInt();
    QList<TGridRecord> records;
    records.reserve(dataSet.RecordCount());
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        TGridRecord record = keys;
        int key = 0;
        for (QVariant &value : record)
            value = dataSet.ValueAt(row, fieldOfKey.at(key++));
        records << record;
    }
    return records;
}

TFrmBaseSearchTargetData::TFrmBaseSearchTargetData(Session &session, QWidget *owner, TAutoPublisher *publisher,
                                                   ErpConnection *dataModule)
    : QDialog(owner), FDQueryCommon(new TFDQuery(this)), FSession(session), FPublisher(publisher),
      FDataModule(dataModule), ui(new Ui::FrmBaseSearchTargetData)
{
    ui->setupUi(this);
    panel = new SearchPanel(this, ui, *this, FSession, *FDQueryCommon, *this, FPublisher);
    // The clear and field-mapping buttons carry each other's object names; the panel binds the clear one.
    ui->rzBitBtnClearSearch->setDefaultAction(ui->actFieldConfig);
    connect(ui->actFieldConfig, &QAction::triggered, this, [this] { RunHandler([this] { actFieldConfigExecute(); }); });
}

TFrmBaseSearchTargetData::~TFrmBaseSearchTargetData()
{
    delete ui;
}

QList<TColumnEh> TFrmBaseSearchTargetData::gridColumns() const
{
    return DesignSearchGridColumns();
}

QList<TCodeItem> TFrmBaseSearchTargetData::stateFilterItems() const
{
    return QelSyncStateFilterItems();
}

void TFrmBaseSearchTargetData::RemovePriceSource()
{
    ui->rzCmbPriceFrom->removeEventFilter(panel);
    delete ui->rzCmbPriceFrom;
    delete ui->RzLabelPriceFrom;
    ui->rzCmbPriceFrom = nullptr;
    ui->RzLabelPriceFrom = nullptr;
}

void TFrmBaseSearchTargetData::actFieldConfigExecute()
{
    if (ExecuteFieldConfig(this, ui->rzEditSoftType->text(), ui->rzEditSoftVersion->text(), CommonFieldConfig))
        CreateGridLayOutByFieldConfig(CommonFieldConfig);
}

void TFrmBaseSearchTargetData::actBatchSyncExecute()
{
    panel->uploadSelected();
}

void TFrmBaseSearchTargetData::CreateGridLayOutByFieldConfig(TFieldConfig &fieldConfig)
{
    if (fieldConfig.SoftType.isEmpty())
        return;
    TDBGridEh *grid = ui->DBGrdEhSearchPart;
    // The rows shown stay, and so does their count under the state column, which the search put there.
    const QString countFooter = grid->RowCount() > 0 ? grid->FooterText(1) : QString();
    grid->SetColumns(SearchGridColumns(fieldConfig));
    if (!countFooter.isEmpty())
        grid->SetFooterText(1, countFooter);
}

std::shared_ptr<DatabaseJobQueue> TFrmBaseSearchTargetData::Worker() const
{
    return FDataModule ? FDataModule->CommonWorker()->jobs() : nullptr;
}

void TFrmBaseSearchTargetData::FormCloseQuery()
{
    // Every later ERP database form needs the connection dialog again.
    if (const std::shared_ptr<DatabaseJobQueue> jobs = Worker())
        ErpConnection::PostClose(*jobs);
}

void TFrmBaseSearchTargetData::done(int result)
{
    RunHandler([this] { FormCloseQuery(); });
    QDialog::done(result);
}
