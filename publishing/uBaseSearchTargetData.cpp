#include "publishing/uBaseSearchTargetData.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/PartRow.h"
#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/FormLook.h"
#include "publishing/AnimatedPicture.h"
#include "publishing/AutoPublisher.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpConnection.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchGridLayout.h"
#include "publishing/uFieldConfig.h"

#include <QKeyEvent>
#include <QMovie>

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
    SetFormFont(this, SongTiFont(15));
    ReserveSelectTipWidth(ui->RzLabelSelectTip);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    FollowAutoPublisher(FPublisher, ui->rzPanelAutoPublish);

    DefinePartRowFields(*FDQueryCommon);
    ui->DBGrdEhSearchPart->SetColumns(DesignSearchGridColumns());

    for (const TCodeItem &item : QelSyncStateFilterItems())
        ComboAddItem(ui->rzCmbQelSyncState, item.Text, item.Value);
    ComboSelectValue(ui->rzCmbQelSyncState, QStringLiteral("0"));

    const auto bindAction = [this](QToolButton *button, QAction *action, auto handler) {
        button->setDefaultAction(action);
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bindAction(ui->rzBitBtnStartSearch, ui->actStartSearch, &TFrmBaseSearchTargetData::actStartSearchExecute);
    // The clear and field-mapping buttons carry each other's object names; each runs the action it shows.
    bindAction(ui->rzBitBtnFieldConfig, ui->actClearSearch, &TFrmBaseSearchTargetData::actClearSearchExecute);
    bindAction(ui->rzBitBtnClearSearch, ui->actFieldConfig, &TFrmBaseSearchTargetData::actFieldConfigExecute);
    bindAction(ui->rzBitBtnBatchSync, ui->actBatchSync, &TFrmBaseSearchTargetData::actBatchSyncExecute);
    bindAction(ui->rzBitBtnPublishConfig, ui->actPublishConfig, &TFrmBaseSearchTargetData::actPublishConfigExecute);

    const auto bindClick = [this](QToolButton *button, void (TFrmBaseSearchTargetData::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bindClick(ui->rzToolBtnFirstPage, &TFrmBaseSearchTargetData::rzToolBtnFirstPageClick);
    bindClick(ui->rzToolBtnPrevPage, &TFrmBaseSearchTargetData::rzToolBtnPrevPageClick);
    bindClick(ui->rzToolBtnNextPage, &TFrmBaseSearchTargetData::rzToolBtnNextPageClick);
    bindClick(ui->rzToolBtnLastPage, &TFrmBaseSearchTargetData::rzToolBtnLastPageClick);
    bindClick(ui->rzToolBtnCanelPublish, &TFrmBaseSearchTargetData::rzToolBtnCanelPublishClick);

    connect(ui->rzCheckBoxSelectAll, &QCheckBox::toggled, this,
            [this] { RunHandler([this] { rzCheckBoxSelectAllClick(); }); });
    connect(ui->DBGrdEhSearchPart, &TDBGridEh::SelectionChanged, this,
            [this] { RunHandler([this] { DBGrdEhSearchPartSelectionChanged(); }); });

    InstallSearchKeys(SearchFormControlsOf(*ui), this);
    SetAnimatedPicture(ui->imgAutoPublish, AutoPublishPicture);

    FormCreate();
}

TFrmBaseSearchTargetData::~TFrmBaseSearchTargetData()
{
    delete ui;
}

void TFrmBaseSearchTargetData::FormCreate()
{
    // The picture of the automatic-publishing panel may be animated; a failure here must not stop the form.
    try {
        if (QMovie *movie = ui->imgAutoPublish->movie())
            movie->start();
    } catch (...) {
    }
}

void TFrmBaseSearchTargetData::RemovePriceSource()
{
    ui->rzCmbPriceFrom->removeEventFilter(this);
    delete ui->rzCmbPriceFrom;
    delete ui->RzLabelPriceFrom;
    ui->rzCmbPriceFrom = nullptr;
    ui->RzLabelPriceFrom = nullptr;
}

bool TFrmBaseSearchTargetData::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is handled here and still passes on to the widget.
        RunHandler([&] {
            if (watched == ui->rzEditPageIndex)
                rzEditPageIndexKeyPress(key);
            else if (watched == ui->rzEditPerPageRowCount)
                rzEditPerPageRowCountKeyPress(key);
            else
                rzEditPartNoKeyPress(key);
        });
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmBaseSearchTargetData::actStartSearchExecute()
{
    ui->rzCheckBoxSelectAll->setChecked(false);
    ShowSelectTip(ui->RzLabelSelectTip, 0);
    SearchData();
}

void TFrmBaseSearchTargetData::actClearSearchExecute()
{
    ClearSearchForm(SearchFormControlsOf(*ui), *FDQueryCommon);
}

void TFrmBaseSearchTargetData::actFieldConfigExecute()
{
    if (ExecuteFieldConfig(this, ui->rzEditSoftType->text(), ui->rzEditSoftVersion->text(), CommonFieldConfig))
        CreateGridLayOutByFieldConfig(CommonFieldConfig);
}

void TFrmBaseSearchTargetData::actBatchSyncExecute()
{
    // Each source form has its own upload.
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

void TFrmBaseSearchTargetData::DBGrdEhSearchPartSelectionChanged()
{
    ReflectGridSelection(ui->DBGrdEhSearchPart, ui->rzCheckBoxSelectAll, ui->RzLabelSelectTip);
}

void TFrmBaseSearchTargetData::rzCheckBoxSelectAllClick()
{
    ApplySelectAll(ui->rzCheckBoxSelectAll, ui->DBGrdEhSearchPart, ui->RzLabelSelectTip);
}

void TFrmBaseSearchTargetData::rzToolBtnFirstPageClick()
{
    if (MoveSearchPage(SearchFormControlsOf(*ui), PageMoveFirst))
        actStartSearchExecute();
}

void TFrmBaseSearchTargetData::rzToolBtnPrevPageClick()
{
    if (MoveSearchPage(SearchFormControlsOf(*ui), PageMovePrev))
        actStartSearchExecute();
}

void TFrmBaseSearchTargetData::rzToolBtnNextPageClick()
{
    if (MoveSearchPage(SearchFormControlsOf(*ui), PageMoveNext))
        actStartSearchExecute();
}

void TFrmBaseSearchTargetData::rzToolBtnLastPageClick()
{
    if (MoveSearchPage(SearchFormControlsOf(*ui), PageMoveLast))
        actStartSearchExecute();
}

void TFrmBaseSearchTargetData::rzEditPartNoKeyPress(int key)
{
    if (IsEnterKey(key))
        actStartSearchExecute();
}

void TFrmBaseSearchTargetData::rzEditPageIndexKeyPress(int key)
{
    if (IsEnterKey(key))
        actStartSearchExecute();
}

void TFrmBaseSearchTargetData::rzEditPerPageRowCountKeyPress(int key)
{
    if (IsEnterKey(key) && MoveSearchPage(SearchFormControlsOf(*ui), PageMoveRowsPerPage))
        actStartSearchExecute();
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
