#include "publishing/ErpDatabasePartsSource.h"

#include "core/ErpProfiles.h"
#include "core/ErpStatements.h"
#include "core/FieldMappingTypes.h"
#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "core/ProgramSettings.h"
#include "core/PublishingWorker.h"
#include "core/Session.h"
#include "core/StoredSettings.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpConnection.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchFormUploadFlow.h"
#include "publishing/SearchGridLayout.h"

namespace
{
// Fills a two-list combo from a list as read and selects the first item; a list that failed to load leaves
// the combo as it is.
void fillSourceList(QComboBox *combo, const ErpSourceList &list)
{
    if (!list)
        return;
    for (const CodeItem &item : *list)
        comboAddItem(combo, item.text, item.value);
    comboSelectIndex(combo, 0);
}
} // namespace

ErpDatabasePartsSource::ErpDatabasePartsSource(const ErpDatabaseSourceContext &context)
    : m_widgets(context.widgets), m_session(context.session), m_fieldConfig(context.fieldConfig),
      m_erpConnection(context.erpConnection), m_publisher(context.publisher), m_profile(context.profile)
{
}

QList<GridColumn> ErpDatabasePartsSource::gridColumns() const
{
    return designSearchGridColumns();
}

QList<CodeItem> ErpDatabasePartsSource::stateFilterItems() const
{
    return syncStateFilterItems();
}

std::shared_ptr<DatabaseJobQueue> ErpDatabasePartsSource::worker() const
{
    return m_erpConnection ? m_erpConnection->commonWorker()->jobs() : nullptr;
}

void ErpDatabasePartsSource::loadSourceLists(const QList<ErpShowStep> &steps, std::function<void()> then)
{
    if (m_widgets.priceFrom)
        comboClearItems(m_widgets.priceFrom);
    comboClearItems(m_widgets.stockFrom);
    if (!m_profile)
        return;
    const ErpProfileData &profile = *m_profile;
    runOnConnection<ErpSourceLists>(
        m_widgets.form, worker(),
        [&profile, steps](DbConnection &connection) { return readErpSourceLists(connection, profile, steps); },
        [this, then = std::move(then)](ErpSourceLists lists) {
            if (m_widgets.priceFrom)
                fillSourceList(m_widgets.priceFrom, lists.companies);
            fillSourceList(m_widgets.stockFrom, lists.warehouses);
            if (then)
                then();
        });
}

void ErpDatabasePartsSource::loadWarehousesOfCompany()
{
    QString compNo;
    if (m_widgets.priceFrom) {
        const Result<QString> value = comboValueOf(m_widgets.priceFrom);
        if (!carryOn(value, m_widgets.form))
            return;
        compNo = *value;
    }
    comboClearItems(m_widgets.stockFrom);
    if (!m_profile)
        return;
    const ErpProfileData &profile = *m_profile;
    runOnConnection<ErpSourceList>(
        m_widgets.form, worker(),
        [&profile, compNo](DbConnection &connection) { return readErpWarehouseList(connection, profile, compNo); },
        [this](ErpSourceList list) { fillSourceList(m_widgets.stockFrom, list); });
}

Outcome ErpDatabasePartsSource::prepareSearch()
{
    return m_profile ? Outcome::goOn() : Outcome::stop();
}

void ErpDatabasePartsSource::searchPage(const SearchRequest &request, PageDelivered delivered)
{
    const SearchFilters &filters = request.filters;
    ErpSearchRequest query;
    query.stateValue = filters.stateValue;
    query.filters = {filters.partName, filters.partNum,   filters.partUniversalNum,
                     filters.oeNo,     filters.partModel, filters.partUniversalMode,
                     filters.brand,    filters.area,      filters.make,
                     filters.partSpec, filters.standard,  QString()};
    query.partNoFilter = filters.partNo;
    query.stockNo = filters.stockNo;
    query.compNo = filters.compNo;
    query.mapping = erpMappingOf(m_fieldConfig);
    query.perPageText = request.page.perPageText;
    query.perPage = request.page.perPage;
    query.page = request.page.page;
    const ErpStatementPair statements = erpSearchStatements(*m_profile, query);

    // The grid empties before the page query runs, so a failing one leaves it empty.
    m_widgets.grid->clear();
    runOnConnection<ErpSearchRows>(
        m_widgets.form, worker(),
        [statements](DbConnection &connection) { return runErpSearch(connection, statements); },
        [this, page = request.page, delivered = std::move(delivered)](ErpSearchRows found) {
            // The page stays shown when only the count failed; the paging fields keep what they had.
            if (!found.counted.goesOn()) {
                m_widgets.grid->setRows(partRowFieldNames(), found.rows);
                carryOn(found.counted, m_widgets.form);
                return;
            }
            delivered({page, std::move(found.rows), found.total});
        });
}

void ErpDatabasePartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The statements run on the worker of the shared connection, in the order the rows are marked; the rows
    // are marked once they are back, up to the row whose statement failed, as if each had been written as
    // it was marked.
    const std::optional<ErpKind> kind = m_profile ? std::optional<ErpKind>(m_profile->kind) : std::nullopt;
    const int state = syncType + 1;
    QStringList statements;
    const PartsGrid *grid = m_widgets.grid;
    for (int row : grid->selectedRows()) {
        const QString partNo = grid->fieldValue(row, QStringLiteral("PartNo")).toString();
        if (!isPartListed(failedParts, partNo))
            statements << (kind ? erpWriteBackStatement(*kind, state, partNo) : QString());
    }
    runOnConnection<ErpStatementsRun>(
        m_widgets.form, worker(),
        [statements](DbConnection &connection) { return runErpStatements(connection, statements); },
        [this, failedParts, syncType](ErpStatementsRun run) {
            int done = 0;
            const Outcome marked = markUploadedRows(m_widgets.grid, failedParts, syncType, [&](const QString &, int) {
                return done++ == run.written ? run.failure : Outcome::goOn();
            });
            carryOn(marked, m_widgets.form);
        });
}

Outcome ErpDatabasePartsSource::startPublishing(const PublishingSettings &settings)
{
    // The bare form has no connection to publish from.
    if (!m_profile)
        return Outcome::goOn();
    const ErpConnectionSettings stored = ErpConnectionSettings::load(m_profile->settingsSection);
    if (stored.server.isEmpty() || stored.database.isEmpty() || stored.userName.isEmpty() ||
        stored.password.isEmpty()) {
        return Outcome::message(QStringLiteral("无法获取数据库连接信息！"), QStringLiteral("警告"),
                                MessageIcon::Warning);
    }
    // The worker opens its own connection before it is started, which may take the whole login time-out: the
    // form waits for its answer without taking input. A form that closes meanwhile stops waiting; the worker,
    // never started, is let go and ends once its attempt has.
    struct UnstartedWorker {
        std::unique_ptr<PublishingWorker> worker;
        ~UnstartedWorker() { PublishingWorker::release(std::move(worker)); }
    };
    auto held = std::make_shared<UnstartedWorker>();
    held->worker = std::make_unique<PublishingWorker>(
        m_session.shopNo(), m_session.userName(), stored.server, stored.database, stored.verifyType, stored.userName,
        stored.password, m_publisher ? m_publisher->statementLimitSeconds() : 0);
    auto busy = std::make_shared<BusyWindow>(m_widgets.form);
    QObject::connect(
        held->worker.get(), &PublishingWorker::connectionOpened, m_widgets.form,
        [this, settings, held, busy](const QString &error) {
            busy->end();
            if (!error.isEmpty()) {
                showMessage(m_widgets.form, QStringLiteral("数据库连接失败！"), QStringLiteral("警告"),
                            MessageIcon::Warning);
                return;
            }
            held->worker->m_commonFieldConfig = m_fieldConfig;
            const ErpKind kind = m_profile->kind;
            carryOn(startPublishingWorker(m_publisher, std::move(held->worker), kind, settings));
        },
        Qt::SingleShotConnection);
    held->worker->openConnection();
    return Outcome::goOn();
}
