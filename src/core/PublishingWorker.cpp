#include "core/PublishingWorker.h"

#include "core/AutoPublishItems.h"
#include "core/ErpConnectParams.h"
#include "core/ErpPartsQueries.h"
#include "core/ErpStatements.h"
#include "core/OnlineErpAddress.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/ReplyEnvelope.h"
#include "platform/base/ThreadLeftovers.h"
#include "platform/db/DbConnection.h"
#include "platform/net/MultipartForm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace
{
// The text of an exception nothing foresaw (the steps return their failures), as its library wrote it.
QString errorText(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

// A cycle that failed, with its reason.
Outcome failed(const QString &reason)
{
    return Outcome::defaultError(reason);
}
} // namespace

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName,
                                   const QString &serverName, const QString &dbName, int verifyType,
                                   const QString &dbUser, const QString &dbPassword, int statementLimitSeconds)
    : m_globalShopNo(globalShopNo), m_globalUserName(globalUserName), m_local(true),
      m_connectionSettings(erpConnectionSettings(verifyType, serverName, dbName, dbUser, dbPassword)),
      m_statementCancel(std::make_shared<StatementCancel>()), m_platformUrl(platformBaseUrl()),
      m_statementLimitSeconds(statementLimitSeconds > 0 ? statementLimitSeconds : ErpStatementLimitSeconds)
{
}

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName,
                                   const QString &onlineErpAccount, const QString &onlineErpUser,
                                   const QString &onlineErpPassword)
    : m_globalShopNo(globalShopNo), m_globalUserName(globalUserName), m_onlineErpAccount(onlineErpAccount),
      m_onlineErpUser(onlineErpUser), m_onlineErpPassword(onlineErpPassword),
      m_statementCancel(std::make_shared<StatementCancel>()), m_platformUrl(platformBaseUrl())
{
}

PublishingWorker::~PublishingWorker()
{
    if (!m_thread)
        return;
    stop();
    m_thread->wait();
}

DbConnectionSettings PublishingWorker::connectionSettings() const
{
    return m_connectionSettings;
}

// The thread runs an event loop: the opening, the cycles and the pauses are calls queued to the worker, so a
// stop (which ends the loop) ends a pause at once and a cycle at its next stop point.
void PublishingWorker::startThread()
{
    if (m_thread)
        return;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("PublishingWorker"));
    moveToThread(m_thread.get());
    // Sent on the ending thread itself, so the connection goes on the thread that opened it.
    connect(m_thread.get(), &QThread::finished, this, &PublishingWorker::endOnThread, Qt::DirectConnection);
    m_thread->start();
    if (m_stopRequested)
        m_thread->quit();
}

void PublishingWorker::openConnection()
{
    if (!m_local || m_opening)
        return;
    m_opening = true;
    startThread();
    QMetaObject::invokeMethod(this, &PublishingWorker::openOnThread, Qt::QueuedConnection);
}

void PublishingWorker::start()
{
    if (m_started)
        return;
    m_started = true;
    openConnection();
    startThread();
    QMetaObject::invokeMethod(this, &PublishingWorker::runCycle, Qt::QueuedConnection);
}

void PublishingWorker::stop()
{
    m_stopRequested = true;
    m_statementCancel->cancel();
    if (m_thread)
        m_thread->quit();
}

bool PublishingWorker::hasEnded() const
{
    return !m_thread || m_thread->isFinished();
}

void PublishingWorker::release(std::unique_ptr<PublishingWorker> worker)
{
    if (!worker)
        return;
    worker->stop();
    if (!worker->m_thread) {
        worker.reset();
        return;
    }
    // Once it has reported its end (from the thread's finished signal), the thread is on its very last steps
    // and would not send finished again for the leftovers to see.
    if (worker->m_endReported) {
        worker->m_thread->wait();
        worker.reset();
        return;
    }
    QThread *thread = worker->m_thread.get();
    releaseWhenEnded(thread, [worker = worker.release()] { delete worker; });
}

void PublishingWorker::openOnThread()
{
    QString error;
    m_connection = std::make_unique<DbConnection>();
    m_connection->statementCancel = m_statementCancel;
    if (const Outcome opened = openErpConnection(*m_connection, m_connectionSettings, m_statementLimitSeconds);
        !opened.goesOn()) {
        error = opened.text();
        if (error.isEmpty())
            error = QStringLiteral("数据库连接失败！");
    }
    emit connectionOpened(error);
}

void PublishingWorker::endOnThread()
{
    if (m_pause)
        m_pause->stop();
    m_connection.reset();
    m_endReported = true;
    emit ended(m_endError);
}

// One cycle, then the pause: the period rounded up to whole 100 ms steps.
void PublishingWorker::runCycle()
{
    if (m_stopRequested)
        return;
    Result<QString> outcome = Outcome::stop();
    try {
        outcome = cycleOutcome();
    } catch (const std::exception &e) {
        m_endError = errorText(e);
    } catch (...) {
        m_endError = QStringLiteral("未知错误");
    }
    if (!m_endError.isEmpty() || !outcome.goesOn()) {
        // Ended by an error no cycle expects, or asked to stop.
        thread()->quit();
        return;
    }
    emit cycleDone(*outcome, QDateTime::currentDateTime());
    if (m_stopRequested)
        return;
    if (!m_pause) {
        m_pause = new QTimer(this);
        m_pause->setSingleShot(true);
        connect(m_pause, &QTimer::timeout, this, &PublishingWorker::runCycle);
    }
    const qint64 steps = (qint64(std::max(m_settings.periodMs, 0)) + 99) / 100;
    m_pause->start(std::chrono::milliseconds(steps * 100));
}

// A failing cycle ends here, not the thread: the next period tries again, with a fresh connection.
Result<QString> PublishingWorker::cycleOutcome()
{
    m_skippedRows = 0;
    m_skippedExample.clear();
    Outcome outcome = Outcome::goOn();
    try {
        if (m_erpKind) {
            switch (*m_erpKind) {
            case ErpKind::Wexel: outcome = autoSyncLocal(erpProfile(ErpKind::Wexel)); break;
            // The series is told by its price source list, as the settings dialog found it.
            case ErpKind::BossedWd:
            case ErpKind::BossedOther:
                outcome =
                    autoSyncLocal(erpProfile(m_settings.hasPriceSource ? ErpKind::BossedWd : ErpKind::BossedOther));
                break;
            case ErpKind::SiHui: outcome = autoSyncLocal(erpProfile(ErpKind::SiHui)); break;
            case ErpKind::OnlineErp: outcome = autoSyncForOnlineErp(); break;
            }
        }
    } catch (const std::exception &e) {
        outcome = failed(errorText(e));
    }
    if (outcome.kind() == Outcome::Kind::DefaultError && m_connection)
        m_connection->close();
    // A request or a statement the stop cancelled: the cycle was stopped, it did not fail.
    if (m_stopRequested)
        return Outcome::stop();
    if (outcome.kind() == Outcome::Kind::DefaultError)
        return outcome.text();
    if (!outcome.goesOn())
        return QStringLiteral("操作已中止");
    if (m_skippedRows > 0)
        return QStringLiteral("%1个配件的库存或价格无法读取，已跳过（%2）").arg(m_skippedRows).arg(m_skippedExample);
    return QString();
}

void PublishingWorker::skipRow(const QString &partNo, const QString &reason)
{
    if (m_skippedRows++ == 0)
        m_skippedExample = QStringLiteral("配件编号 %1：%2").arg(partNo, reason);
}

// The same request routine as the forms', so a reply reads the same here (a gzip-encoded one inflated) as in
// an upload by hand. A stop cancels the request under way.
RequestReply PublishingWorker::postFormData(const QString &url, std::unique_ptr<MultipartForm> form)
{
    return postMultipartForm(url, std::move(form), [this] { return bool(m_stopRequested); });
}

// A batch the platform did not take ends the cycle, so the dealer hears of it; the next period sends the
// parts again. A reply that is no envelope at all is left unread.
Outcome PublishingWorker::postBatch(const QString &data)
{
    const RequestReply posted =
        postFormData(m_platformUrl + QLatin1String(AutoSyncPath), autoSyncForm(m_globalUserName, data));
    if (stoppedSilently(posted))
        return posted.outcome();
    if (!posted.goesOn())
        return failed(QStringLiteral("上传到平台失败：") + failureText(posted));
    const QJsonDocument reply = QJsonDocument::fromJson(*posted);
    if (reply.isObject() && reply.object().contains(QLatin1String("success")) && !isEnvelopeSuccess(reply.object()))
        return failed(QStringLiteral("平台拒绝了自动发布的数据：") +
                      envelopeMessageOr(reply.object(), QStringLiteral("未说明原因")));
    return Outcome::goOn();
}

Outcome PublishingWorker::autoSyncLocal(const ErpProfileData &profile)
{
    if (!m_connection)
        return Outcome::goOn();
    if (!m_connection->connected()) {
        if (const Outcome opened = m_connection->open(); !opened.goesOn())
            return failed(QStringLiteral("无法连接ERP数据库：") + opened.text());
    }
    const ErpStatementPair statements = erpAutoSyncStatements(profile, erpMappingOf(m_commonFieldConfig),
                                                              m_settings.warehouseCode, m_settings.companyCode);
    const Result<ErpQueryResult> count = runErpQuery(*m_connection, statements.count);
    if (!count.goesOn())
        return count.outcome();
    const Result<QVariant> counted = erpFirstValue(*count, QStringLiteral("total"));
    if (!counted.goesOn())
        return counted.outcome();
    const qint64 total = erpValueInteger(*counted);
    if (total <= 0)
        return Outcome::goOn();

    const PriceOptions &options = m_settings.prices;
    // The platform takes "issaling" only when the whole selection goes in one batch.
    const bool onePage = total <= ErpAutoSyncPageSize;
    const qint64 pages = onePage ? 1 : (total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
    for (qint64 page = 1; page <= pages; ++page) {
        if (!onePage && m_stopRequested)
            return Outcome::stop();
        const Result<ErpQueryResult> rows =
            runErpQuery(*m_connection, erpAutoSyncPageStatement(statements.page, int(total), int(page)));
        if (!rows.goesOn())
            return rows.outcome();
        QList<JsonStringItem> batch;
        for (const QSqlRecord &row : rows->rows) {
            if (m_stopRequested)
                return Outcome::stop();
            // A missing column is the same for every row: each is skipped with its reason.
            const Result<AutoSyncPart> part = autoSyncPartOfRecord(row, options);
            if (part.goesOn()) {
                batch << autoSyncItem(options, m_globalShopNo, *part, onePage);
                continue;
            }
            // A row without its part number fails the cycle: there is no part to name.
            const Result<QVariant> partNo = erpColumnValue(row, QStringLiteral("PartNo"));
            if (!partNo.goesOn())
                return partNo.outcome();
            skipRow(erpValueText(*partNo), part.outcome().text());
        }
        if (!batch.isEmpty()) {
            const Outcome posted = postBatch(jsonArrayOfItems(batch));
            if (!posted.goesOn())
                return posted;
        }
    }
    return Outcome::goOn();
}

Outcome PublishingWorker::autoSyncForOnlineErp()
{
    const PriceOptions &options = m_settings.prices;
    const QString url =
        onlineErpAccountUrl(m_loginUrl, QStringLiteral("PartsInfo/findPageQelPartsInfo.do"), m_onlineErpAccount);
    qint64 pages = 1;
    for (qint64 page = 1; page <= pages; ++page) {
        if (page > 1 && m_stopRequested)
            return Outcome::stop();
        // A page that does not come ends the cycle; it is asked for again in the next period, not at once.
        const RequestReply posted =
            postFormData(url, onlinePartsPageForm(m_settings.warehouseCode, m_settings.companyCode, int(page)));
        if (stoppedSilently(posted))
            return posted.outcome();
        if (!posted.goesOn())
            return failed(QStringLiteral("无法连接在线ERP服务：") + failureText(posted));
        if (m_stopRequested)
            return Outcome::stop();
        const Result<OnlinePartsPage> reply = parseOnlinePartsPage(*posted, page == 1);
        if (!reply.goesOn())
            return reply.outcome();
        if (page == 1 && reply->total > ErpAutoSyncPageSize)
            pages = (reply->total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
        QList<JsonStringItem> batch;
        for (const QJsonValue &row : reply->rows) {
            if (m_stopRequested)
                return Outcome::stop();
            const Result<AutoSyncPart> part = autoSyncPartOfOnlineRow(row, options);
            if (part.goesOn())
                batch << autoSyncItem(options, m_globalShopNo, *part, true);
            else
                skipRow(jsonValueText(row.toObject().value(QLatin1String("partno"))), part.outcome().text());
        }
        const Outcome batchPosted = postBatch(jsonArrayOfItems(batch));
        if (!batchPosted.goesOn())
            return batchPosted;
    }
    return Outcome::goOn();
}
