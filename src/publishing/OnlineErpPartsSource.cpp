#include "publishing/OnlineErpPartsSource.h"

#include "core/OnlineErpService.h"
#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/PublishingWorker.h"
#include "core/Session.h"
#include "core/StoredSettings.h"
#include "core/WorkDatabase.h"
#include "core/WorkPartsStore.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ComboValues.h"
#include "publishing/FormPostWhileBusy.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"

#include <QComboBox>

#include <utility>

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

// The work database as a search finds it: it must take the rows of a page. On the calling thread, connected for
// this check only.
Outcome checkWorkDatabase(const QString &fileName)
{
    WorkPartsStore store(fileName);
    if (const Outcome connected = store.connect(true); !connected.goesOn())
        return connected;
    return openWorkPartsForAppend(store);
}

// The rows of a page as the work database took them; the rows appended before an error are among them.
struct AppendedParts {
    QList<PartRowValues> rows;
    Outcome outcome = Outcome::goOn();
};

// Converts the parts of a page and appends them to the work database's file, one by one, on the calling thread:
// the connection is opened, used and closed here.
AppendedParts appendParts(const QJsonArray &parts, const QString &fileName)
{
    AppendedParts appended;
    WorkPartsStore store(fileName);
    if (appended.outcome = store.connect(true); !appended.outcome.goesOn())
        return appended;
    if (appended.outcome = openWorkPartsForAppend(store); !appended.outcome.goesOn())
        return appended;
    appended.rows.reserve(parts.size());
    for (const QJsonValue &part : parts) {
        // The part's values come converted to their fields: the work database takes them as they are.
        Result<PartRowValues> row = partRowOfOnlinePart(part.toObject());
        appended.outcome = row.goesOn() ? store.appendConverted(*row) : row.outcome();
        if (!appended.outcome.goesOn())
            return appended;
        appended.rows << std::move(*row);
    }
    return appended;
}
} // namespace

OnlineErpPartsSource::OnlineErpPartsSource(const SearchSourceWidgets &widgets, const Session &session,
                                           AutoPublishRunner *publisher)
    : m_widgets(widgets), m_session(session), m_publisher(publisher)
{
}

void OnlineErpPartsSource::prepareWorkDatabase()
{
    m_preparing = true;
    runWhileBusy<Outcome>(
        m_widgets.form,
        [fileName = workDatabaseFileName()](const BackgroundTask::CancelCheck &) {
            WorkPartsStore store(fileName);
            const Outcome connected = store.connect(false);
            return connected.goesOn() ? store.ensureTable(workDBCreateTextOnline()) : connected;
        },
        [this](const Outcome &prepared) {
            m_preparing = false;
            (void)carryOn(prepared, m_widgets.form);
            if (std::exchange(m_listsWaiting, false))
                loadSourceLists();
        });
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
    postFormWhileBusy(m_widgets.form, m_session.onlineErpDataUrl(QStringLiteral("Other/getStockInfo.do")),
                      stockListForm(compNo), [this, then = std::move(then)](const RequestReply &reply) {
                          if (!reply.goesOn())
                              return then(reply.outcome());
                          const Result<QList<CodeItem>> warehouses = readStockList(*reply);
                          if (!warehouses.goesOn())
                              return then(warehouses.outcome());
                          for (const CodeItem &warehouse : *warehouses)
                              comboAddItem(m_widgets.stockFrom, warehouse.text, warehouse.value);
                          comboSelectIndex(m_widgets.stockFrom, 0);
                          then(Outcome::goOn());
                      });
}

void OnlineErpPartsSource::loadSourceLists()
{
    // The work database's failure is said before the lists are asked for.
    if (m_preparing) {
        m_listsWaiting = true;
        return;
    }
    comboClearItems(m_widgets.priceFrom);
    comboClearItems(m_widgets.stockFrom);
    comboAddItem(m_widgets.stockFrom, AllWarehouses, QString());
    comboSelectIndex(m_widgets.stockFrom, -1); // selected only once the warehouses have arrived
    // The form takes no input until both lists are in: a search needs them.
    postFormWhileBusy(m_widgets.form, m_session.onlineErpDataUrl(QStringLiteral("Company/getallcompany.do")),
                      std::make_unique<MultipartForm>(), [this](const RequestReply &reply) { showCompanies(reply); });
}

void OnlineErpPartsSource::showCompanies(const RequestReply &reply)
{
    QString compNo;
    Outcome companiesLoaded = reply.outcome();
    if (reply.goesOn()) {
        const Result<QList<CodeItem>> companies = readCompanyList(*reply);
        // An empty reply has no list to give: the lists stop filling here, and the form is shown as it is.
        if (companies.outcome().kind() == Outcome::Kind::Stop)
            return;
        // A list that cannot be read counts as a failed request: said, and the warehouses are still asked for.
        companiesLoaded = companies.outcome();
        if (companies.goesOn())
            for (const CodeItem &company : *companies)
                comboAddItem(m_widgets.priceFrom, company.text, company.value);
        comboSelectIndex(m_widgets.priceFrom, 0);
        // Without any company the warehouses are asked for without one.
        compNo = comboSelectedValue(m_widgets.priceFrom);
    }
    loadWarehouseList(compNo, [this, companiesLoaded](const Outcome &stockLoaded) {
        // One message for both lists: a service that is down fails them both.
        if (!companiesLoaded.goesOn() || !stockLoaded.goesOn())
            showRequestFailure(m_widgets.form, QStringLiteral("读取澄远账号的公司和仓库列表失败！"),
                               companiesLoaded.goesOn() ? stockLoaded.text() : companiesLoaded.text());
    });
}

void OnlineErpPartsSource::loadWarehousesOfCompany()
{
    const Result<QString> compNo = comboValueOf(m_widgets.priceFrom);
    if (!carryOn(compNo, m_widgets.form))
        return;
    comboClearItems(m_widgets.stockFrom);
    loadWarehouseList(*compNo, [this](const Outcome &loaded) {
        if (!loaded.goesOn())
            showRequestFailure(m_widgets.form, QStringLiteral("读取澄远账号的仓库列表失败！"), loaded.text());
    });
}

void OnlineErpPartsSource::prepareSearchWhileBusy(SearchPrepared prepared)
{
    if (m_session.onlineErpUrl().isEmpty())
        return prepared(Outcome::message(QStringLiteral("无法连接澄远账号，请重新验证澄远账号、用户名及密码失败！"),
                                         CaptionHint, MessageIcon::Warning));
    for (QComboBox *source : {m_widgets.stockFrom, m_widgets.priceFrom}) {
        if (source->currentText().isEmpty()) {
            showMessage(m_widgets.form,
                        source == m_widgets.stockFrom ? QStringLiteral("库存来源不能为空！")
                                                      : QStringLiteral("价格来源不能为空！"),
                        CaptionHint, MessageIcon::Warning);
            source->setFocus();
            return prepared(Outcome::stop());
        }
    }
    runWhileBusy<Outcome>(
        m_widgets.form,
        [fileName = workDatabaseFileName()](const BackgroundTask::CancelCheck &) {
            return checkWorkDatabase(fileName);
        },
        [this, prepared = std::move(prepared)](const Outcome &checked) {
            if (checked.goesOn())
                m_widgets.grid->clear();
            prepared(checked);
        });
}

void OnlineErpPartsSource::searchPage(const SearchRequest &request, PageDelivered delivered)
{
    const SearchFilters &filters = request.filters;
    const OnlinePartsQuery query{
        filters.partNo,    filters.stateValue,  filters.partName,          filters.partNum, filters.partUniversalNum,
        filters.oeNo,      filters.partModel,   filters.partUniversalMode, filters.brand,   filters.area,
        filters.make,      filters.partSpec,    filters.standard,          filters.stockNo, filters.compNo,
        request.page.page, request.page.perPage};
    postFormWhileBusy(m_widgets.form, m_session.onlineErpDataUrl(QStringLiteral("PartsInfo/findPageQelPartsInfo.do")),
                      partsPageForm(query),
                      [this, page = request.page, delivered = std::move(delivered)](const RequestReply &reply) {
                          showPartsPage(page, reply, delivered);
                      });
}

void OnlineErpPartsSource::showPartsPage(const SearchPageRequest &page, const RequestReply &reply,
                                         const PageDelivered &delivered)
{
    // A request that fails shows an empty page, and says why.
    if (!reply.goesOn()) {
        delivered(SearchPageResult{page, {}, 0});
        showRequestFailure(m_widgets.form, QStringLiteral("数据查询失败！"), failureText(reply));
        return;
    }
    const Result<OnlinePartsPage> parts = readPartsPage(*reply);
    if (!carryOn(parts.outcome(), m_widgets.form))
        return;
    runWhileBusy<AppendedParts>(
        m_widgets.form,
        [rows = parts->rows, fileName = workDatabaseFileName()](const BackgroundTask::CancelCheck &) {
            return appendParts(rows, fileName);
        },
        [this, result = SearchPageResult{page, {}, parts->total}, delivered](AppendedParts appended) mutable {
            result.rows = std::move(appended.rows);
            // A part that stops the page leaves the grid with the rows appended before it.
            if (!appended.outcome.goesOn()) {
                m_widgets.grid->setRows(partRowFieldNames(), result.rows);
                carryOn(appended.outcome, m_widgets.form);
                return;
            }
            delivered(result);
        });
}

void OnlineErpPartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The service keeps the state; the work database's state columns are never written.
    const QStringList partNos = unlistedSelectedParts(m_widgets.grid, failedParts);
    if (partNos.isEmpty())
        return;
    const QString url = m_session.onlineErpDataUrl(QStringLiteral("PartsInfo/updateQelSyncState.do"));
    runWhileBusy<Result<QList<StateReportOutcome>>>(
        m_widgets.form,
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
    markUploadedRowsWhereStored(m_widgets.grid, failedParts, syncType, [&](const QString &partNo, int) {
        const qsizetype index = next++;
        return index < outcomes.size() && partNos.at(index) == partNo && outcomes.at(index).stored;
    });
    const QString notStored = stateReportsFailedText(outcomes);
    if (!notStored.isEmpty())
        showMessage(m_widgets.form, notStored, CaptionHint, MessageIcon::Warning);
}

Outcome OnlineErpPartsSource::startPublishing(const PublishingSettings &settings)
{
    const OnlineErpAccountSettings account = OnlineErpAccountSettings::load();
    if (account.accountNo.isEmpty() || account.userName.isEmpty() || account.password.isEmpty()) {
        return Outcome::message(QStringLiteral("无法获取远程服务连接信息！"), QStringLiteral("警告"),
                                MessageIcon::Warning);
    }
    // The online service needs no connection of the thread's own, so there is nothing to check here.
    auto thread = std::make_unique<PublishingWorker>(m_session.shopNo(), m_session.userName(), account.accountNo,
                                                     account.userName, account.password);
    thread->m_loginUrl = m_session.onlineErpUrl();
    return startPublishingWorker(m_publisher, std::move(thread), ErpKind::OnlineErp, settings);
}
