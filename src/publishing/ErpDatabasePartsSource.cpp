#include "publishing/ErpDatabasePartsSource.h"

#include "ui_SearchForm.h"

#include "core/ErpProfiles.h"
#include "core/ErpStatements.h"
#include "core/FieldMappingTypes.h"
#include "core/PartRow.h"
#include "core/PartUpload.h"
#include "core/ProgramSettings.h"
#include "core/PublishingWorker.h"
#include "core/Session.h"
#include "core/StoredSettings.h"
#include "platform/base/Abort.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RunHandler.h"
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
    : m_form(context.form), m_ui(context.ui), m_session(context.session), m_fieldConfig(context.fieldConfig),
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
    if (m_ui->priceFromCombo)
        comboClearItems(m_ui->priceFromCombo);
    comboClearItems(m_ui->stockFromCombo);
    if (!m_profile)
        return;
    const ErpProfileData &profile = *m_profile;
    runOnConnection<ErpSourceLists>(
        m_form, worker(),
        [&profile, steps](DbConnection &connection) { return readErpSourceLists(connection, profile, steps); },
        [this, then = std::move(then)](ErpSourceLists lists) {
            if (m_ui->priceFromCombo)
                fillSourceList(m_ui->priceFromCombo, lists.companies);
            fillSourceList(m_ui->stockFromCombo, lists.warehouses);
            if (then)
                then();
        });
}

void ErpDatabasePartsSource::loadWarehousesOfCompany()
{
    const QString compNo = m_ui->priceFromCombo ? comboValue(m_ui->priceFromCombo) : QString();
    comboClearItems(m_ui->stockFromCombo);
    if (!m_profile)
        return;
    const ErpProfileData &profile = *m_profile;
    runOnConnection<ErpSourceList>(
        m_form, worker(),
        [&profile, compNo](DbConnection &connection) { return readErpWarehouseList(connection, profile, compNo); },
        [this](ErpSourceList list) { fillSourceList(m_ui->stockFromCombo, list); });
}

void ErpDatabasePartsSource::searchPage()
{
    // The bare form has no statements to run.
    if (!m_profile)
        return;
    const SearchFormControls controls = searchFormControlsOf(*m_ui);
    fillEmptyPageFields(controls);
    ErpSearchRequest request;
    request.stateValue = comboValue(m_ui->syncStateCombo);
    request.filters = {m_ui->partNameEdit->text(), m_ui->partNumEdit->text(),   m_ui->partUniversalNumEdit->text(),
                       m_ui->oeNoEdit->text(),     m_ui->partModelEdit->text(), m_ui->partUniversalModeEdit->text(),
                       m_ui->brandEdit->text(),    m_ui->areaEdit->text(),      m_ui->makeEdit->text(),
                       m_ui->partSpecEdit->text(), m_ui->standardEdit->text(),  QString()};
    request.partNoFilter = m_ui->partNoEdit->text();
    request.stockNo = comboValue(m_ui->stockFromCombo);
    if (m_ui->priceFromCombo)
        request.compNo = comboValue(m_ui->priceFromCombo);
    request.mapping = erpMappingOf(m_fieldConfig);
    const SearchPageInput page = readSearchPageInput(m_form, controls);
    request.perPageText = page.perPageText;
    request.perPage = page.perPage;
    request.page = page.page;
    const ErpStatementPair statements = erpSearchStatements(*m_profile, request);

    // The grid empties before the page query runs, so a failing one leaves it empty.
    m_ui->partsView->clear();
    runOnConnection<ErpSearchRows>(
        m_form, worker(), [statements](DbConnection &connection) { return runErpSearch(connection, statements); },
        [this, controls, request](ErpSearchRows found) {
            m_ui->partsView->setRows(partRowFieldNames(), found.rows);
            // The page stays shown when only the count failed; the paging fields keep what they had.
            if (found.countError)
                std::rethrow_exception(found.countError);
            showSearchPage(controls,
                           searchPageReport(found.total, request.page, request.perPage, int(found.rows.size())),
                           found.total);
        });
}

void ErpDatabasePartsSource::reportUploaded(const std::optional<QJsonArray> &failedParts, int syncType)
{
    // The statements run on the worker of the shared connection, in the order the rows are marked; the rows
    // are marked once they are back, up to the row whose statement failed, as if each had been written as
    // it was marked.
    const std::optional<ErpKind> kind = erpKindOfSoftType(m_ui->erpProductEdit->text());
    const int state = syncType + 1;
    QStringList statements;
    const PartsGrid *grid = m_ui->partsView;
    for (int row : grid->selectedRows()) {
        const QString partNo = grid->fieldValue(row, QStringLiteral("PartNo")).toString();
        if (!isPartListed(failedParts, partNo))
            statements << (kind ? erpWriteBackStatement(*kind, state, partNo) : QString());
    }
    runOnConnection<ErpStatementsRun>(
        m_form, worker(), [statements](DbConnection &connection) { return runErpStatements(connection, statements); },
        [this, failedParts, syncType](ErpStatementsRun run) {
            int done = 0;
            markUploadedRows(m_ui->partsView, failedParts, syncType, [&](const QString &, int) {
                if (done++ == run.written && run.error)
                    std::rethrow_exception(run.error);
            });
        });
}

void ErpDatabasePartsSource::startPublishing(const PublishingSettings &settings)
{
    // The bare form has no connection to publish from.
    if (!m_profile)
        return;
    const ErpConnectionSettings stored = ErpConnectionSettings::load(m_profile->settingsSection);
    if (stored.server.isEmpty() || stored.database.isEmpty() || stored.userName.isEmpty() ||
        stored.password.isEmpty()) {
        showMessage(m_form, QStringLiteral("无法获取数据库连接信息！"), QStringLiteral("警告"), MessageIcon::Warning);
        abortSilently();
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
    auto busy = std::make_shared<BusyWindow>(m_form);
    auto answered = std::make_shared<QMetaObject::Connection>();
    *answered =
        QObject::connect(held->worker.get(), &PublishingWorker::connectionOpened, m_form,
                         [this, settings, held, busy, answered](const QString &error) {
                             QObject::disconnect(*answered);
                             runHandler([&] {
                                 busy->end();
                                 if (!error.isEmpty()) {
                                     showMessage(m_form, QStringLiteral("数据库连接失败！"), QStringLiteral("警告"),
                                                 MessageIcon::Warning);
                                     abortSilently();
                                 }
                                 held->worker->m_commonFieldConfig = m_fieldConfig;
                                 startPublishingWorker(m_publisher, std::move(held->worker), m_profile->kind, settings);
                             });
                         });
    held->worker->openConnection();
}
