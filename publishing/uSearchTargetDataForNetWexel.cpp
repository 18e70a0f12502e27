#include "publishing/uSearchTargetDataForNetWexel.h"

#include "ui_FrmBaseSearchTargetData.h"

#include "core/OnlineErpService.h"
#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "core/Session.h"
#include "core/WorkDatabase.h"
#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/BusyWindow.h"
#include "platform/vcl/Dialogs.h"
#include "publishing/ComboValues.h"
#include "publishing/OnlineErpRequest.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"
#include "publishing/SearchPanel.h"
#include "publishing/uBaseSearchTargetData.h"
#include "shell/uPublicFunction.h"

#include <QShowEvent>

namespace
{
const QString CaptionHint = QStringLiteral("提示");
const QString AllWarehouses = QStringLiteral("全部仓库总数量");

// The grid's fixed columns: the design columns with the record count under the state column.
QList<TColumnEh> OnlineGridColumns()
{
    QList<TColumnEh> columns = DesignSearchGridColumns();
    for (TColumnEh &column : columns) {
        if (column.FieldName == QLatin1String("PartName"))
            column.FooterText.clear();
        else if (column.FieldName == QLatin1String("QelSyncStateDesc"))
            column.FooterText = QStringLiteral("记录数：0");
    }
    return columns;
}

// A request to the service that did not go through, or whose list could not be read, is said once with its
// reason: an empty list or page must not pass for an account without data.
void ShowRequestFailure(QWidget *parent, const QString &what, const QString &err)
{
    MessageBox(parent, what + u'\n' + err, CaptionHint, MB_OK | MB_ICONWARNING);
}

// The part numbers of the selected rows that the failed-parts list does not name, in selection order: the rows
// an upload marks.
QStringList UnlistedSelectedParts(const TDBGridEh *grid, const std::optional<QJsonArray> &failedParts)
{
    QStringList partNos;
    for (int row : grid->SelectedRows()) {
        const QString partNo = RowText(grid->Rows().at(row), QStringLiteral("PartNo"));
        if (!IsPartListed(failedParts, partNo))
            partNos << partNo;
    }
    return partNos;
}
} // namespace

TFrmSearchTargetDataForNetWexel::TFrmSearchTargetDataForNetWexel(Session &session, QWidget *owner,
                                                                 TAutoPublisher *publisher)
    : TFrmBaseForm(owner), fDConnectionTemp(new TFDConnection(this)),
      FDQueryCommon(new TFDQuery(this, fDConnectionTemp)), FDQueryTemp(new TFDQuery(this, fDConnectionTemp)),
      FSession(session), FPublisher(publisher), ui(new Ui::FrmBaseSearchTargetData)
{
    // The panel's layout names a form only when it has no name yet.
    setObjectName(QStringLiteral("FrmSearchTargetDataForNetWexel"));
    ui->setupUi(this);
    RemoveFieldMapping(*ui);
    panel = new SearchPanel(this, ui, *this, FSession, *FDQueryCommon, *this, FPublisher);
    // Filling the list from code never runs this: the combo helpers block the signal.
    connect(ui->rzCmbPriceFrom, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { rzCmbPriceFromChange(); }); });

    FormCreate();
}

TFrmSearchTargetDataForNetWexel::~TFrmSearchTargetDataForNetWexel()
{
    delete ui;
}

QList<TColumnEh> TFrmSearchTargetDataForNetWexel::gridColumns() const
{
    return OnlineGridColumns();
}

QList<TCodeItem> TFrmSearchTargetDataForNetWexel::stateFilterItems() const
{
    QList<TCodeItem> states = QelSyncStateFilterItems();
    states.last().Text = QStringLiteral("未同步或未上架"); // the service's own choice for "4"
    return states;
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
        RunHandler([this] { FormShow(); });
}

void TFrmSearchTargetDataForNetWexel::LoadWarehouseList(const QString &compNo, TListLoaded then)
{
    PostOnlineErpWhileBusy(this, FSession.onlineErpDataUrl(QStringLiteral("Other/getStockInfo.do")),
                           StockListForm(compNo), [this, then = std::move(then)](const TOnlineErpReply &reply) {
                               if (!reply.Ok)
                                   return then(false, reply.Err);
                               QList<TCodeItem> warehouses;
                               const TOnlineReplyCheck check = ReadStockList(reply.Body, warehouses);
                               if (!check.Ok)
                                   return then(false, check.Message);
                               for (const TCodeItem &warehouse : warehouses)
                                   ComboAddItem(ui->rzCmbStockFrom, warehouse.Text, warehouse.Value);
                               ComboSelectIndex(ui->rzCmbStockFrom, 0);
                               then(true, QString());
                           });
}

void TFrmSearchTargetDataForNetWexel::FormShow()
{
    ComboClearItems(ui->rzCmbPriceFrom);
    ComboClearItems(ui->rzCmbStockFrom);
    ComboAddItem(ui->rzCmbStockFrom, AllWarehouses, QString());
    ComboSelectIndex(ui->rzCmbStockFrom, -1); // selected only once the warehouses have arrived
    // The form takes no input until both lists are in: a search needs them.
    PostOnlineErpWhileBusy(this, FSession.onlineErpDataUrl(QStringLiteral("Company/getallcompany.do")),
                           std::make_unique<TMultipartForm>(),
                           [this](const TOnlineErpReply &reply) { ShowCompanies(reply); });
}

void TFrmSearchTargetDataForNetWexel::ShowCompanies(const TOnlineErpReply &reply)
{
    QString compNo;
    bool companiesLoaded = reply.Ok;
    QString companyErr = reply.Err;
    if (companiesLoaded) {
        QList<TCodeItem> companies;
        const TOnlineReplyCheck check = ReadCompanyList(reply.Body, companies);
        // An empty reply has no list to give: the lists stop filling here.
        if (!check.Ok && check.Message.isEmpty())
            Abort();
        // A list that cannot be read counts as a failed request: said, and the warehouses are still asked for.
        companiesLoaded = check.Ok;
        companyErr = check.Message;
        for (const TCodeItem &company : companies)
            ComboAddItem(ui->rzCmbPriceFrom, company.Text, company.Value);
        ComboSelectIndex(ui->rzCmbPriceFrom, 0);
        // Without any company the warehouses are asked for without one.
        if (ui->rzCmbPriceFrom->currentIndex() >= 0)
            compNo = ComboValue(ui->rzCmbPriceFrom);
    }
    LoadWarehouseList(compNo, [this, companiesLoaded, companyErr](bool stockLoaded, const QString &stockErr) {
        // One message for both lists: a service that is down fails them both.
        if (!companiesLoaded || !stockLoaded)
            ShowRequestFailure(this, QStringLiteral("读取澄远账号的公司和仓库列表失败！"),
                               companiesLoaded ? stockErr : companyErr);
    });
}

void TFrmSearchTargetDataForNetWexel::rzCmbPriceFromChange()
{
    const QString compNo = ComboValue(ui->rzCmbPriceFrom);
    ComboClearItems(ui->rzCmbStockFrom);
    LoadWarehouseList(compNo, [this](bool loaded, const QString &err) {
        if (!loaded)
            ShowRequestFailure(this, QStringLiteral("读取澄远账号的仓库列表失败！"), err);
    });
}

void TFrmSearchTargetDataForNetWexel::OpenGridDataSet()
{
    ConnectWorkDB(*fDConnectionTemp, true);
    OpenPartsInfoForAppend(*FDQueryCommon, this);
    FDQueryCommon->Close();
    FDQueryCommon->SQL.clear();
    FDQueryCommon->Open(WorkDBAppendStatement());
    ui->DBGrdEhSearchPart->Clear();
    if (!FDQueryCommon->Active()) {
        MessageBox(this, QStringLiteral("无法打开数据源！"), QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        Abort();
    }
}

void TFrmSearchTargetDataForNetWexel::AppendParts(const QJsonArray &parts)
{
    struct TShowRows {
        TFrmSearchTargetDataForNetWexel *Form;
        ~TShowRows()
        {
            if (Form->FDQueryCommon->State() == TFDQuery::dsInsert)
                Form->FDQueryCommon->Cancel();
            Form->ui->DBGrdEhSearchPart->SetRows(DataSetRecords(*Form->FDQueryCommon));
        }
    } showRows{this};
    for (const QJsonValue &part : parts) {
        FDQueryCommon->Append();
        AssignOnlinePart(*FDQueryCommon, part.toObject());
        FDQueryCommon->Post();
    }
}

void TFrmSearchTargetDataForNetWexel::searchPage()
{
    if (FSession.onlineErpUrl().isEmpty()) {
        MessageBox(this, QStringLiteral("无法连接澄远账号，请重新验证澄远账号、用户名及密码失败！"), CaptionHint,
                   MB_OK | MB_ICONWARNING);
        Abort();
    }
    for (QComboBox *source : {ui->rzCmbStockFrom, ui->rzCmbPriceFrom}) {
        if (source->currentText().isEmpty()) {
            MessageBox(this,
                       source == ui->rzCmbStockFrom ? QStringLiteral("库存来源不能为空！")
                                                    : QStringLiteral("价格来源不能为空！"),
                       CaptionHint, MB_OK | MB_ICONWARNING);
            source->setFocus();
            Abort();
        }
    }
    OpenGridDataSet();

    const TSearchFormControls controls = SearchFormControlsOf(*ui);
    TOnlinePartsQuery query{ui->rzEditPartNo->text(),
                            ComboValue(ui->rzCmbQelSyncState),
                            ui->rzEditPartName->text(),
                            ui->rzEditPartNum->text(),
                            ui->rzEditPartUniversalNum->text(),
                            ui->rzEditOeNo->text(),
                            ui->rzEditPartModel->text(),
                            ui->rzEditPartUniversalMode->text(),
                            ui->rzEditBrand->text(),
                            ui->rzEditArea->text(),
                            ui->rzEditMake->text(),
                            ui->rzEditPartSpec->text(),
                            ui->rzEditStandard->text(),
                            ComboValue(ui->rzCmbStockFrom),
                            ComboValue(ui->rzCmbPriceFrom)};
    const TSearchPageInput pageInput = ReadSearchPageInput(this, controls);
    query.PerPage = pageInput.PerPage;
    query.Page = pageInput.Page;

    PostOnlineErpWhileBusy(this, FSession.onlineErpDataUrl(QStringLiteral("PartsInfo/findPageQelPartsInfo.do")),
                           PartsPageForm(query),
                           [this, query](const TOnlineErpReply &reply) { ShowPartsPage(query, reply); });
}

void TFrmSearchTargetDataForNetWexel::ShowPartsPage(const TOnlinePartsQuery &query, const TOnlineErpReply &reply)
{
    qint64 total = 0;
    // A request that fails shows an empty page, and says why.
    if (reply.Ok) {
        TOnlinePartsPage page;
        const TOnlineReplyCheck check = ReadPartsPage(reply.Body, page);
        if (!check.Ok) {
            MessageBox(this, check.Message, CaptionHint, MB_OK | MB_ICONWARNING);
            Abort();
        }
        total = page.Total;
        AppendParts(page.Rows);
    }

    ShowSearchPage(SearchFormControlsOf(*ui),
                   SearchPageReport(total, query.Page, query.PerPage, FDQueryCommon->RecordCount()), total);
    if (!reply.Ok)
        ShowRequestFailure(this, QStringLiteral("数据查询失败！"), reply.Err);
}

void TFrmSearchTargetDataForNetWexel::actBatchSyncExecute()
{
    panel->uploadSelected();
}

void TFrmSearchTargetDataForNetWexel::AfterUploadPartSearchResult(const QString &keyno, int selRecordCount,
                                                                  TUploadJobEnded ended)
{
    FollowUploadJob(this, keyno, selRecordCount, std::move(ended));
}

void TFrmSearchTargetDataForNetWexel::AfterUploadPartCallBack(std::optional<QJsonArray> aJsonArray, int syncType)
{
    // The service keeps the state; the work database's state columns are never written.
    const QStringList partNos = UnlistedSelectedParts(ui->DBGrdEhSearchPart, aJsonArray);
    if (partNos.isEmpty())
        return;
    const QString url = FSession.onlineErpDataUrl(QStringLiteral("PartsInfo/updateQelSyncState.do"));
    RunWhileBusy<QList<TStateReportOutcome>>(
        this,
        [url, partNos, syncType](const BackgroundTask::CancelCheck &cancelled) {
            return ReportPartStates(url, partNos, syncType, cancelled);
        },
        [this, aJsonArray, syncType, partNos](const QList<TStateReportOutcome> &outcomes) {
            MarkReportedRows(aJsonArray, syncType, partNos, outcomes);
        });
}

void TFrmSearchTargetDataForNetWexel::MarkReportedRows(const std::optional<QJsonArray> &failedParts, int syncType,
                                                       const QStringList &partNos,
                                                       const QList<TStateReportOutcome> &outcomes)
{
    // The rows come in the order their states were reported in: the form took no input meanwhile.
    qsizetype next = 0;
    MarkUploadedRowsWhereStored(ui->DBGrdEhSearchPart, failedParts, syncType, [&](const QString &partNo, int) {
        const qsizetype index = next++;
        return index < outcomes.size() && partNos.at(index) == partNo && outcomes.at(index).Stored;
    });
    const QString notStored = StateReportsFailedText(outcomes);
    if (!notStored.isEmpty())
        MessageBox(this, notStored, CaptionHint, MB_OK | MB_ICONWARNING);
}
