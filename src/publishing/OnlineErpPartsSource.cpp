#include "publishing/OnlineErpPartsSource.h"

#include "ui_SearchForm.h"

#include "core/OnlineErpService.h"
#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/PublishingWorker.h"
#include "core/Session.h"
#include "core/StoredSettings.h"
#include "core/WorkPartsStore.h"
#include "platform/base/Abort.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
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
QList<GridColumn> onlineGridColumns()
{
    QList<GridColumn> columns = designSearchGridColumns();
    for (GridColumn &column : columns) {
        if (column.fieldName == QLatin1String("PartName"))
            column.footerText.clear();
        else if (column.fieldName == QLatin1String("QelSyncStateDesc"))
            column.footerText = QStringLiteral("记录数：0");
    }
    return columns;
}

// A request to the service that did not go through, or whose list could not be read, is said once with its
// reason: an empty list or page must not pass for an account without data.
void showRequestFailure(QWidget *parent, const QString &what, const QString &err)
{
    showMessage(parent, what + u'\n' + err, CaptionHint, MessageIcon::Warning);
}

// The part numbers of the selected rows that the failed-parts list does not name, in selection order: the rows
// an upload marks.
QStringList unlistedSelectedParts(const PartsGrid *grid, const std::optional<QJsonArray> &failedParts)
{
    QStringList partNos;
    for (int row : grid->selectedRows()) {
        const QString partNo = grid->fieldValue(row, QStringLiteral("PartNo")).toString();
        if (!isPartListed(failedParts, partNo))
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
    return onlineGridColumns();
}

QList<CodeItem> OnlineErpPartsSource::stateFilterItems() const
{
    QList<CodeItem> states = syncStateFilterItems();
    states.last().text = QStringLiteral("未同步或未上架"); // the service's own choice for "4"
    return states;
}

void OnlineErpPartsSource::loadWarehouseList(const QString &compNo, ListLoaded then)
{
    postFormWhileBusy(m_form, m_session.onlineErpDataUrl(QStringLiteral("Other/getStockInfo.do")),
                      stockListForm(compNo), [this, then = std::move(then)](const FormPostReply &reply) {
                          if (!reply.ok)
                              return then(false, reply.error);
                          QList<CodeItem> warehouses;
                          const OnlineReplyCheck check = readStockList(reply.body, warehouses);
                          if (!check.ok)
                              return then(false, check.message);
                          for (const CodeItem &warehouse : warehouses)
                              comboAddItem(m_ui->stockFromCombo, warehouse.text, warehouse.value);
                          comboSelectIndex(m_ui->stockFromCombo, 0);
                          then(true, QString());
                      });
}

void OnlineErpPartsSource::loadSourceLists()
{
    comboClearItems(m_ui->priceFromCombo);
    comboClearItems(m_ui->stockFromCombo);
    comboAddItem(m_ui->stockFromCombo, AllWarehouses, QString());
    comboSelectIndex(m_ui->stockFromCombo, -1); // selected only once the warehouses have arrived
    // The form takes no input until both lists are in: a search needs them.
    postFormWhileBusy(m_form, m_session.onlineErpDataUrl(QStringLiteral("Company/getallcompany.do")),
                      std::make_unique<MultipartForm>(), [this](const FormPostReply &reply) { showCompanies(reply); });
}

void OnlineErpPartsSource::showCompanies(const FormPostReply &reply)
{
    QString compNo;
    bool companiesLoaded = reply.ok;
    QString companyErr = reply.error;
    if (companiesLoaded) {
        QList<CodeItem> companies;
        const OnlineReplyCheck check = readCompanyList(reply.body, companies);
        // An empty reply has no list to give: the lists stop filling here.
        if (!check.ok && check.message.isEmpty())
            abortSilently();
        // A list that cannot be read counts as a failed request: said, and the warehouses are still asked for.
        companiesLoaded = check.ok;
        companyErr = check.message;
        for (const CodeItem &company : companies)
            comboAddItem(m_ui->priceFromCombo, company.text, company.value);
        comboSelectIndex(m_ui->priceFromCombo, 0);
        // Without any company the warehouses are asked for without one.
        if (m_ui->priceFromCombo->currentIndex() >= 0)
            compNo = comboValue(m_ui->priceFromCombo);
    }
    loadWarehouseList(compNo, [this, companiesLoaded, companyErr](bool stockLoaded, const QString &stockErr) {
        // One message for both lists: a service that is down fails them both.
        if (!companiesLoaded || !stockLoaded)
            showRequestFailure(m_form, QStringLiteral("读取澄远账号的公司和仓库列表失败！"),
                               companiesLoaded ? stockErr : companyErr);
    });
}

void OnlineErpPartsSource::loadWarehousesOfCompany()
{
    const QString compNo = comboValue(m_ui->priceFromCombo);
    comboClearItems(m_ui->stockFromCombo);
    loadWarehouseList(compNo, [this](bool loaded, const QString &err) {
        if (!loaded)
            showRequestFailure(m_form, QStringLiteral("读取澄远账号的仓库列表失败！"), err);
    });
}

void OnlineErpPartsSource::openWorkParts()
{
    if (!carryOn(m_workParts.connect(true), m_form))
        abortSilently();
    openPartsInfoForAppend(m_workParts, m_form);
    m_ui->partsView->clear();
}

void OnlineErpPartsSource::appendParts(const QJsonArray &parts)
{
    QList<PartRowValues> rows;
    rows.reserve(parts.size());
    // A part that stops the page leaves the grid with the rows appended before it.
    const auto showRows = qScopeGuard([this, &rows] { m_ui->partsView->setRows(partRowFieldNames(), rows); });
    for (const QJsonValue &part : parts) {
        // The part's values come converted to their fields: the work database takes them as they are.
        PartRowValues row = partRowOfOnlinePart(part.toObject());
        if (!carryOn(m_workParts.appendConverted(row), m_form))
            abortSilently();
        rows << std::move(row);
    }
}

void OnlineErpPartsSource::searchPage()
{
    if (m_session.onlineErpUrl().isEmpty()) {
        showMessage(m_form, QStringLiteral("无法连接澄远账号，请重新验证澄远账号、用户名及密码失败！"), CaptionHint,
                    MessageIcon::Warning);
        abortSilently();
    }
    for (QComboBox *source : {m_ui->stockFromCombo, m_ui->priceFromCombo}) {
        if (source->currentText().isEmpty()) {
            showMessage(m_form,
                        source == m_ui->stockFromCombo ? QStringLiteral("库存来源不能为空！")
                                                       : QStringLiteral("价格来源不能为空！"),
                        CaptionHint, MessageIcon::Warning);
            source->setFocus();
            abortSilently();
        }
    }
    openWorkParts();

    const SearchFormControls controls = searchFormControlsOf(*m_ui);
    OnlinePartsQuery query{m_ui->partNoEdit->text(),
                           comboValue(m_ui->syncStateCombo),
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
                           comboValue(m_ui->stockFromCombo),
                           comboValue(m_ui->priceFromCombo)};
    const SearchPageInput pageInput = readSearchPageInput(m_form, controls);
    query.perPage = pageInput.perPage;
    query.page = pageInput.page;

    postFormWhileBusy(m_form, m_session.onlineErpDataUrl(QStringLiteral("PartsInfo/findPageQelPartsInfo.do")),
                      partsPageForm(query), [this, query](const FormPostReply &reply) { showPartsPage(query, reply); });
}

void OnlineErpPartsSource::showPartsPage(const OnlinePartsQuery &query, const FormPostReply &reply)
{
    qint64 total = 0;
    // A request that fails shows an empty page, and says why.
    if (reply.ok) {
        OnlinePartsPage page;
        const OnlineReplyCheck check = readPartsPage(reply.body, page);
        if (!check.ok) {
            showMessage(m_form, check.message, CaptionHint, MessageIcon::Warning);
            abortSilently();
        }
        total = page.total;
        appendParts(page.rows);
    }

    showSearchPage(searchFormControlsOf(*m_ui),
                   searchPageReport(total, query.page, query.perPage, m_ui->partsView->rowCount()), total);
    if (!reply.ok)
        showRequestFailure(m_form, QStringLiteral("数据查询失败！"), reply.error);
}

void OnlineErpPartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The service keeps the state; the work database's state columns are never written.
    const QStringList partNos = unlistedSelectedParts(m_ui->partsView, failedParts);
    if (partNos.isEmpty())
        return;
    const QString url = m_session.onlineErpDataUrl(QStringLiteral("PartsInfo/updateQelSyncState.do"));
    runWhileBusy<Result<QList<StateReportOutcome>>>(
        m_form,
        [url, partNos, syncType](const BackgroundTask::CancelCheck &cancelled) {
            return reportPartStates(url, partNos, syncType, cancelled);
        },
        [this, failedParts, syncType, partNos](const Result<QList<StateReportOutcome>> &outcomes) {
            // A stopped report ends the upload's write-back silently.
            if (outcomes.goesOn())
                markReportedRows(failedParts, syncType, partNos, *outcomes);
        });
}

void OnlineErpPartsSource::markReportedRows(const std::optional<QJsonArray> &failedParts, int syncType,
                                            const QStringList &partNos, const QList<StateReportOutcome> &outcomes)
{
    // The rows come in the order their states were reported in: the form took no input meanwhile.
    qsizetype next = 0;
    markUploadedRowsWhereStored(m_ui->partsView, failedParts, syncType, [&](const QString &partNo, int) {
        const qsizetype index = next++;
        return index < outcomes.size() && partNos.at(index) == partNo && outcomes.at(index).stored;
    });
    const QString notStored = stateReportsFailedText(outcomes);
    if (!notStored.isEmpty())
        showMessage(m_form, notStored, CaptionHint, MessageIcon::Warning);
}

void OnlineErpPartsSource::startPublishing(const PublishingSettings &settings)
{
    const OnlineErpAccountSettings account = OnlineErpAccountSettings::load();
    if (account.accountNo.isEmpty() || account.userName.isEmpty() || account.password.isEmpty()) {
        showMessage(m_form, QStringLiteral("无法获取远程服务连接信息！"), QStringLiteral("警告"), MessageIcon::Warning);
        abortSilently();
    }
    // The online service needs no connection of the thread's own, so there is nothing to check here.
    auto thread = std::make_unique<PublishingWorker>(m_session.shopNo(), m_session.userName(), account.accountNo,
                                                     account.userName, account.password);
    thread->m_loginUrl = m_session.onlineErpUrl();
    startPublishingWorker(m_publisher, std::move(thread), ErpKind::OnlineErp, settings);
}
