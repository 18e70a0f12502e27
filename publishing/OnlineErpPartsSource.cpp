#include "publishing/OnlineErpPartsSource.h"

#include "ui_SearchForm.h"

#include "core/OnlineErpService.h"
#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "core/PublishingWorker.h"
#include "core/Session.h"
#include "core/WorkPartsStore.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ComboValues.h"
#include "publishing/FormPostWhileBusy.h"
#include "publishing/SearchForm.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"

#include <QScopeGuard>

namespace
{
const QString CaptionHint = QStringLiteral("提示");
const QString AllWarehouses = QStringLiteral("全部仓库总数量");

// The grid's fixed columns: the design columns with the record count under the state column.
QList<GridColumn> OnlineGridColumns()
{
    QList<GridColumn> columns = DesignSearchGridColumns();
    for (GridColumn &column : columns) {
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
    ShowMessage(parent, what + u'\n' + err, CaptionHint, MessageIcon::Warning);
}

// The part numbers of the selected rows that the failed-parts list does not name, in selection order: the rows
// an upload marks.
QStringList UnlistedSelectedParts(const PartsGrid *grid, const std::optional<QJsonArray> &failedParts)
{
    QStringList partNos;
    for (int row : grid->SelectedRows()) {
        const QString partNo = grid->FieldValue(row, QStringLiteral("PartNo")).toString();
        if (!IsPartListed(failedParts, partNo))
            partNos << partNo;
    }
    return partNos;
}
} // namespace

OnlineErpPartsSource::OnlineErpPartsSource(QWidget *form, Ui::SearchForm *ui, const Session &session,
                                           WorkPartsStore &workParts, AutoPublishRunner *publisher)
    : m_form(form), m_ui(ui), m_session(session), m_workParts(workParts), m_publisher(publisher)
{
}

QList<GridColumn> OnlineErpPartsSource::gridColumns() const
{
    return OnlineGridColumns();
}

QList<CodeItem> OnlineErpPartsSource::stateFilterItems() const
{
    QList<CodeItem> states = SyncStateFilterItems();
    states.last().Text = QStringLiteral("未同步或未上架"); // the service's own choice for "4"
    return states;
}

void OnlineErpPartsSource::LoadWarehouseList(const QString &compNo, ListLoaded then)
{
    PostFormWhileBusy(m_form, m_session.onlineErpDataUrl(QStringLiteral("Other/getStockInfo.do")),
                      StockListForm(compNo), [this, then = std::move(then)](const FormPostReply &reply) {
                          if (!reply.Ok)
                              return then(false, reply.Error);
                          QList<CodeItem> warehouses;
                          const OnlineReplyCheck check = ReadStockList(reply.Body, warehouses);
                          if (!check.Ok)
                              return then(false, check.Message);
                          for (const CodeItem &warehouse : warehouses)
                              ComboAddItem(m_ui->stockFromCombo, warehouse.Text, warehouse.Value);
                          ComboSelectIndex(m_ui->stockFromCombo, 0);
                          then(true, QString());
                      });
}

void OnlineErpPartsSource::loadSourceLists()
{
    ComboClearItems(m_ui->priceFromCombo);
    ComboClearItems(m_ui->stockFromCombo);
    ComboAddItem(m_ui->stockFromCombo, AllWarehouses, QString());
    ComboSelectIndex(m_ui->stockFromCombo, -1); // selected only once the warehouses have arrived
    // The form takes no input until both lists are in: a search needs them.
    PostFormWhileBusy(m_form, m_session.onlineErpDataUrl(QStringLiteral("Company/getallcompany.do")),
                      std::make_unique<MultipartForm>(), [this](const FormPostReply &reply) { ShowCompanies(reply); });
}

void OnlineErpPartsSource::ShowCompanies(const FormPostReply &reply)
{
    QString compNo;
    bool companiesLoaded = reply.Ok;
    QString companyErr = reply.Error;
    if (companiesLoaded) {
        QList<CodeItem> companies;
        const OnlineReplyCheck check = ReadCompanyList(reply.Body, companies);
        // An empty reply has no list to give: the lists stop filling here.
        if (!check.Ok && check.Message.isEmpty())
            Abort();
        // A list that cannot be read counts as a failed request: said, and the warehouses are still asked for.
        companiesLoaded = check.Ok;
        companyErr = check.Message;
        for (const CodeItem &company : companies)
            ComboAddItem(m_ui->priceFromCombo, company.Text, company.Value);
        ComboSelectIndex(m_ui->priceFromCombo, 0);
        // Without any company the warehouses are asked for without one.
        if (m_ui->priceFromCombo->currentIndex() >= 0)
            compNo = ComboValue(m_ui->priceFromCombo);
    }
    LoadWarehouseList(compNo, [this, companiesLoaded, companyErr](bool stockLoaded, const QString &stockErr) {
        // One message for both lists: a service that is down fails them both.
        if (!companiesLoaded || !stockLoaded)
            ShowRequestFailure(m_form, QStringLiteral("读取澄远账号的公司和仓库列表失败！"),
                               companiesLoaded ? stockErr : companyErr);
    });
}

void OnlineErpPartsSource::loadWarehousesOfCompany()
{
    const QString compNo = ComboValue(m_ui->priceFromCombo);
    ComboClearItems(m_ui->stockFromCombo);
    LoadWarehouseList(compNo, [this](bool loaded, const QString &err) {
        if (!loaded)
            ShowRequestFailure(m_form, QStringLiteral("读取澄远账号的仓库列表失败！"), err);
    });
}

void OnlineErpPartsSource::OpenWorkParts()
{
    m_workParts.Connect(true);
    OpenPartsInfoForAppend(m_workParts, m_form);
    m_ui->partsView->Clear();
}

void OnlineErpPartsSource::AppendParts(const QJsonArray &parts)
{
    QList<PartRowValues> rows;
    rows.reserve(parts.size());
    // A part that stops the page leaves the grid with the rows appended before it.
    const auto showRows = qScopeGuard([this, &rows] { m_ui->partsView->SetRows(PartRowFieldNames(), rows); });
    for (const QJsonValue &part : parts)
        rows << m_workParts.Append(OnlinePartRow(part.toObject()));
}

void OnlineErpPartsSource::searchPage()
{
    if (m_session.onlineErpUrl().isEmpty()) {
        ShowMessage(m_form, QStringLiteral("无法连接澄远账号，请重新验证澄远账号、用户名及密码失败！"), CaptionHint,
                    MessageIcon::Warning);
        Abort();
    }
    for (QComboBox *source : {m_ui->stockFromCombo, m_ui->priceFromCombo}) {
        if (source->currentText().isEmpty()) {
            ShowMessage(m_form,
                        source == m_ui->stockFromCombo ? QStringLiteral("库存来源不能为空！")
                                                       : QStringLiteral("价格来源不能为空！"),
                        CaptionHint, MessageIcon::Warning);
            source->setFocus();
            Abort();
        }
    }
    OpenWorkParts();

    const SearchFormControls controls = SearchFormControlsOf(*m_ui);
    OnlinePartsQuery query{m_ui->partNoEdit->text(),
                           ComboValue(m_ui->syncStateCombo),
                           m_ui->partNameEdit->text(),
                           m_ui->partNumEdit->text(),
                           m_ui->partUniversalNumEdit->text(),
                           m_ui->oeNoEdit->text(),
                           m_ui->partModelEdit->text(),
                           m_ui->partUniversalModeEdit->text(),
                           m_ui->brandEdit->text(),
                           m_ui->areaEdit->text(),
                           m_ui->makeEdit->text(),
                           m_ui->partSpecEdit->text(),
                           m_ui->standardEdit->text(),
                           ComboValue(m_ui->stockFromCombo),
                           ComboValue(m_ui->priceFromCombo)};
    const SearchPageInput pageInput = ReadSearchPageInput(m_form, controls);
    query.PerPage = pageInput.PerPage;
    query.Page = pageInput.Page;

    PostFormWhileBusy(m_form, m_session.onlineErpDataUrl(QStringLiteral("PartsInfo/findPageQelPartsInfo.do")),
                      PartsPageForm(query), [this, query](const FormPostReply &reply) { ShowPartsPage(query, reply); });
}

void OnlineErpPartsSource::ShowPartsPage(const OnlinePartsQuery &query, const FormPostReply &reply)
{
    qint64 total = 0;
    // A request that fails shows an empty page, and says why.
    if (reply.Ok) {
        OnlinePartsPage page;
        const OnlineReplyCheck check = ReadPartsPage(reply.Body, page);
        if (!check.Ok) {
            ShowMessage(m_form, check.Message, CaptionHint, MessageIcon::Warning);
            Abort();
        }
        total = page.Total;
        AppendParts(page.Rows);
    }

    ShowSearchPage(SearchFormControlsOf(*m_ui),
                   SearchPageReport(total, query.Page, query.PerPage, m_ui->partsView->RowCount()), total);
    if (!reply.Ok)
        ShowRequestFailure(m_form, QStringLiteral("数据查询失败！"), reply.Error);
}

void OnlineErpPartsSource::reportUploaded(const std::optional<QJsonArray> &aJsonArray, int syncType)
{
    // The service keeps the state; the work database's state columns are never written.
    const QStringList partNos = UnlistedSelectedParts(m_ui->partsView, aJsonArray);
    if (partNos.isEmpty())
        return;
    const QString url = m_session.onlineErpDataUrl(QStringLiteral("PartsInfo/updateQelSyncState.do"));
    RunWhileBusy<QList<StateReportOutcome>>(
        m_form,
        [url, partNos, syncType](const BackgroundTask::CancelCheck &cancelled) {
            return ReportPartStates(url, partNos, syncType, cancelled);
        },
        [this, aJsonArray, syncType, partNos](const QList<StateReportOutcome> &outcomes) {
            MarkReportedRows(aJsonArray, syncType, partNos, outcomes);
        });
}

void OnlineErpPartsSource::MarkReportedRows(const std::optional<QJsonArray> &failedParts, int syncType,
                                            const QStringList &partNos, const QList<StateReportOutcome> &outcomes)
{
    // The rows come in the order their states were reported in: the form took no input meanwhile.
    qsizetype next = 0;
    MarkUploadedRowsWhereStored(m_ui->partsView, failedParts, syncType, [&](const QString &partNo, int) {
        const qsizetype index = next++;
        return index < outcomes.size() && partNos.at(index) == partNo && outcomes.at(index).Stored;
    });
    const QString notStored = StateReportsFailedText(outcomes);
    if (!notStored.isEmpty())
        ShowMessage(m_form, notStored, CaptionHint, MessageIcon::Warning);
}

void OnlineErpPartsSource::startPublishing(const PublishingSettings &settings)
{
    const QString section = QStringLiteral("Net_Wexel");
    const QString onlineErpAccount = ReadConfigString(section, QStringLiteral("WexelNo"), QString());
    const QString onlineErpUser = ReadConfigString(section, QStringLiteral("WexelUser"), QString());
    const QString onlineErpPassword = ReadConfigString(section, QStringLiteral("WexelPassword"), QString());
    if (onlineErpAccount.isEmpty() || onlineErpUser.isEmpty() || onlineErpPassword.isEmpty()) {
        ShowMessage(m_form, QStringLiteral("无法获取远程服务连接信息！"), QStringLiteral("警告"), MessageIcon::Warning);
        Abort();
    }
    // The online service needs no connection of the thread's own, so there is nothing to check here.
    auto thread = std::make_unique<PublishingWorker>(m_session.shopNo(), m_session.userName(), onlineErpAccount,
                                                     onlineErpUser, onlineErpPassword);
    thread->m_loginUrl = m_session.onlineErpUrl();
    StartPublishingWorker(m_publisher, std::move(thread), OnlineErpSoftType, settings);
}
