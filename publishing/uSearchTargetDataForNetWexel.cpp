#include "publishing/uSearchTargetDataForNetWexel.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/WorkDatabase.h"
#include "gui/uPublicFunction.h"
#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/vcl/Abort.h"
#include "publishing/OnlineErpPartsSource.h"
#include "publishing/SearchPanel.h"
#include "gui/uPublicFunction.h"

#include <QComboBox>
#include <QShowEvent>

TFrmSearchTargetDataForNetWexel::TFrmSearchTargetDataForNetWexel(Session &session, QWidget *owner,
                                                                 TAutoPublisher *publisher)
    : TFrmBaseForm(owner), fDConnectionTemp(new TFDConnection(this)),
      FDQueryCommon(new TFDQuery(this, fDConnectionTemp)), FDQueryTemp(new TFDQuery(this, fDConnectionTemp)),
      ui(new Ui::FrmBaseSearchTargetData)
{
    // The panel's layout names a form only when it has no name yet.
    setObjectName(QStringLiteral("FrmSearchTargetDataForNetWexel"));
    ui->setupUi(this);
    RemoveFieldMapping(*ui);
    source = std::make_unique<OnlineErpPartsSource>(this, ui, session, *fDConnectionTemp, *FDQueryCommon, publisher);
    panel = new SearchPanel(this, ui, *source, session, *FDQueryCommon, *this, publisher);
    actionListBase.Actions << ui->actStartSearch << ui->actClearSearch << ui->actBatchSync << ui->actPublishConfig;
    // Filling the list from code never runs this: the combo helpers block the signal.
    connect(ui->rzCmbPriceFrom, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { source->loadWarehousesOfCompany(); }); });

    FormCreate();
}

TFrmSearchTargetDataForNetWexel::~TFrmSearchTargetDataForNetWexel()
{
    // The panel goes before the source it asks.
    delete panel;
    delete ui;
}

void TFrmSearchTargetDataForNetWexel::FormCreate()
{
    // A work database that cannot be prepared is reported; the form opens all the same and the next search
    // connects again.
    RunHandler([this] {
        ConnectWorkDB(*fDConnectionTemp, false);
        CheckPartsInfoTable(*fDConnectionTemp, *FDQueryTemp, WorkDBCreateTextOnline());
    });
}

void TFrmSearchTargetDataForNetWexel::showEvent(QShowEvent *event)
{
    TFrmBaseForm::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { source->loadSourceLists(); });
}

void TFrmSearchTargetDataForNetWexel::actBatchSyncExecute()
{
    panel->uploadSelected();
}

void TFrmSearchTargetDataForNetWexel::AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType)
{
    source->reportUploaded(aJsonArray, syncType);
}
