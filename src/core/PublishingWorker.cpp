#include "core/PublishingWorker.h"

#include "core/AutoPublishItems.h"
#include "core/ErpConnectParams.h"
#include "core/ErpPartsQueries.h"
#include "core/ErpStatements.h"
#include "core/OnlineErpAddress.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/ReplyEnvelope.h"
#include "platform/base/Abort.h"
#include "platform/db/DbConnection.h"
#include "platform/net/MultipartForm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <cmath>

namespace
{
// The text of an error for the dealer's eyes: our own exceptions carry it, others their library's text.
QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}
} // namespace

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName,
                                   const QString &serverName, const QString &dbName, int verifyType,
                                   const QString &dbUser, const QString &dbPassword, int statementLimitSeconds)
    : m_globalShopNo(globalShopNo), m_globalUserName(globalUserName), m_serverName(serverName), m_dbName(dbName),
      m_verifyType(verifyType), m_dbUser(dbUser), m_dbPassword(dbPassword), m_platformUrl(platformBaseUrl()),
      m_statementLimitSeconds(statementLimitSeconds > 0 ? statementLimitSeconds : ErpStatementLimitSeconds)
{
    m_connectionSettings = erpConnectionSettings(m_verifyType, m_serverName, m_dbName, m_dbUser, m_dbPassword);
    // The worker opens the connection and then waits at the gate for Start.
    m_gated = true;
    WorkerThread::start();
}

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName,
                                   const QString &onlineErpAccount, const QString &onlineErpUser,
                                   const QString &onlineErpPassword)
    : m_globalShopNo(globalShopNo), m_globalUserName(globalUserName), m_onlineErpAccount(onlineErpAccount),
      m_onlineErpUser(onlineErpUser), m_onlineErpPassword(onlineErpPassword), m_platformUrl(platformBaseUrl())
{
}

PublishingWorker::~PublishingWorker()
{
    terminate();
    openGate();
    waitFor();
}

void PublishingWorker::start()
{
    if (m_gated)
        openGate();
    else
        WorkerThread::start();
}

DbConnectionSettings PublishingWorker::connectionSettings() const
{
    return m_connectionSettings;
}

QString PublishingWorker::connectError() const
{
    std::lock_guard<std::mutex> lock(m_gate->lock);
    return m_gate->connectError;
}

PublishingWorker::ConnectionWait PublishingWorker::connectionWait() const
{
    return [gate = m_gate](const std::function<bool()> &cancelled) {
        std::unique_lock<std::mutex> lock(gate->lock);
        while (!gate->connectDone) {
            if (cancelled && cancelled())
                return false;
            gate->changed.wait_for(lock, std::chrono::milliseconds(100));
        }
        return gate->connectError.isEmpty();
    };
}

void PublishingWorker::openConnection()
{
    QString error;
    m_connection = std::make_unique<DbConnection>();
    m_connection->statementCancel = m_statementCancel;
    try {
        openErpConnection(*m_connection, m_connectionSettings, m_statementLimitSeconds);
    } catch (const std::exception &e) {
        error = errorText(e);
        if (error.isEmpty())
            error = QStringLiteral("数据库连接失败！");
    }
    std::lock_guard<std::mutex> lock(m_gate->lock);
    m_gate->connectError = error;
    m_gate->connectDone = true;
    m_gate->changed.notify_all();
}

// Held here until Start or a stop; a stop is seen within 100 ms even without a wake-up.
void PublishingWorker::waitForStart()
{
    std::unique_lock<std::mutex> lock(m_gate->lock);
    while (!m_gate->open && !terminated())
        m_gate->changed.wait_for(lock, std::chrono::milliseconds(100));
}

void PublishingWorker::openGate()
{
    std::lock_guard<std::mutex> lock(m_gate->lock);
    m_gate->open = true;
    m_gate->changed.notify_all();
}

void PublishingWorker::doWork()
{
    freeOnTerminate = false;
    QString endError;
    try {
        if (m_gated) {
            openConnection();
            waitForStart();
        }
        runCycles();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        endError = errorText(e);
    } catch (...) {
        endError = QStringLiteral("未知错误");
    }
    // The connection goes on the thread that opened it.
    m_connection.reset();
    if (onEnd)
        onEnd(endError);
}

void PublishingWorker::stopRequested()
{
    m_statementCancel->cancel();
}

void PublishingWorker::runCycles()
{
    const double steps = std::ceil(double(m_settings.periodMs) / 100.0);
    while (!terminated()) {
        const QString error = runCycle();
        if (onCycleDone)
            onCycleDone(error);
        for (double step = 0; step < steps; ++step) {
            if (terminated())
                break;
            QThread::msleep(100);
        }
    }
}

// A failing cycle ends here, not the thread: the next period tries again, with a fresh connection.
QString PublishingWorker::runCycle()
{
    m_skippedRows = 0;
    m_skippedExample.clear();
    try {
        if (m_erpKind) {
            switch (*m_erpKind) {
            case ErpKind::Wexel: autoSyncForWexel(); break;
            // The series is told by its price source list, as the settings dialog found it.
            case ErpKind::BossedWd:
            case ErpKind::BossedOther:
                m_settings.hasPriceSource ? autoSyncForBossedWD() : autoSyncForBossedOther();
                break;
            case ErpKind::SiHui: autoSyncForSiHui(); break;
            case ErpKind::OnlineErp: autoSyncForOnlineErp(); break;
            }
        }
    } catch (const SilentAbort &) {
        if (terminated())
            throw;
        return QStringLiteral("操作已中止");
    } catch (const std::exception &e) {
        if (m_connection)
            m_connection->close();
        // A request or a statement the stop cancelled: the cycle was stopped, it did not fail.
        if (terminated())
            abortSilently();
        return errorText(e);
    }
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
bool PublishingWorker::postFormData(const QString &url, std::unique_ptr<MultipartForm> form, QByteArray &response,
                                    QString &err)
{
    return postMultipartForm(url, std::move(form), response, err, [this] { return terminated(); });
}

void PublishingWorker::stopPoint() const
{
    if (terminated())
        abortSilently();
}

// A batch the platform did not take ends the cycle, so the dealer hears of it; the next period sends the
// parts again. A reply that is no envelope at all is left unread.
void PublishingWorker::postBatch(const QString &data)
{
    QByteArray response;
    QString err;
    if (!postFormData(m_platformUrl + QLatin1String(AutoSyncPath), autoSyncForm(m_globalUserName, data), response, err))
        throw Exception(QStringLiteral("上传到平台失败：") + err);
    const QJsonDocument reply = QJsonDocument::fromJson(response);
    if (reply.isObject() && reply.object().contains(QLatin1String("success")) && !isEnvelopeSuccess(reply.object()))
        throw Exception(QStringLiteral("平台拒绝了自动发布的数据：") +
                        envelopeMessageOr(reply.object(), QStringLiteral("未说明原因")));
}

void PublishingWorker::autoSyncForWexel()
{
    autoSyncLocal(erpProfile(ErpKind::Wexel));
}

void PublishingWorker::autoSyncForBossedWD()
{
    autoSyncLocal(erpProfile(ErpKind::BossedWd));
}

void PublishingWorker::autoSyncForBossedOther()
{
    autoSyncLocal(erpProfile(ErpKind::BossedOther));
}

void PublishingWorker::autoSyncForSiHui()
{
    autoSyncLocal(erpProfile(ErpKind::SiHui));
}

void PublishingWorker::autoSyncLocal(const ErpProfileData &profile)
{
    if (!m_connection)
        return;
    if (!m_connection->connected()) {
        try {
            m_connection->open();
        } catch (const std::exception &e) {
            throw Exception(QStringLiteral("无法连接ERP数据库：") + errorText(e));
        }
    }
    const ErpStatementPair statements = erpAutoSyncStatements(profile, erpMappingOf(m_commonFieldConfig),
                                                              m_settings.warehouseCode, m_settings.companyCode);
    const ErpQueryResult count = runErpQuery(*m_connection, statements.count);
    const qint64 total = erpValueInteger(erpFirstValue(count, QStringLiteral("total")));
    if (total <= 0)
        return;

    const PriceOptions &options = m_settings.prices;
    // The platform takes "issaling" only when the whole selection goes in one batch.
    const bool onePage = total <= ErpAutoSyncPageSize;
    const qint64 pages = onePage ? 1 : (total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
    for (qint64 page = 1; page <= pages; ++page) {
        if (!onePage)
            stopPoint();
        const ErpQueryResult rows =
            runErpQuery(*m_connection, erpAutoSyncPageStatement(statements.page, int(total), int(page)));
        QList<JsonStringItem> batch;
        for (const QSqlRecord &row : rows.rows) {
            stopPoint();
            try {
                batch << autoSyncItem(options, m_globalShopNo, autoSyncPartOfRecord(row, options), onePage);
            } catch (const Exception &e) {
                skipRow(erpValueText(erpColumnValue(row, QStringLiteral("PartNo"))), e.message());
            }
        }
        if (!batch.isEmpty())
            postBatch(jsonArrayOfItems(batch));
    }
}

void PublishingWorker::autoSyncForOnlineErp()
{
    const PriceOptions &options = m_settings.prices;
    const QString url =
        onlineErpAccountUrl(m_loginUrl, QStringLiteral("PartsInfo/findPageQelPartsInfo.do"), m_onlineErpAccount);
    qint64 pages = 1;
    for (qint64 page = 1; page <= pages; ++page) {
        if (page > 1)
            stopPoint();
        QByteArray response;
        QString err;
        // A page that does not come ends the cycle; it is asked for again in the next period, not at once.
        if (!postFormData(url, onlinePartsPageForm(m_settings.warehouseCode, m_settings.companyCode, int(page)),
                          response, err))
            throw Exception(QStringLiteral("无法连接在线ERP服务：") + err);
        stopPoint();
        const OnlinePartsPage reply = parseOnlinePartsPage(response, page == 1);
        if (page == 1 && reply.total > ErpAutoSyncPageSize)
            pages = (reply.total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
        QList<JsonStringItem> batch;
        for (const QJsonValue &row : reply.rows) {
            stopPoint();
            try {
                batch << autoSyncItem(options, m_globalShopNo, autoSyncPartOfOnlineRow(row, options), true);
            } catch (const Exception &e) {
                skipRow(jsonValueText(row.toObject().value(QLatin1String("partno"))), e.message());
            }
        }
        postBatch(jsonArrayOfItems(batch));
    }
}
