/*
 * Publishes parts to the platform on a worker thread, one cycle per period. Each cycle reads parts
 * from a local ERP database or from the online ERP service, turns each into an item and posts them
 * in batches. The database constructor starts the thread at once. The thread opens the connection
 * and reports back before the constructor returns, then waits at a gate until Start. The online
 * constructor starts nothing; Start launches the thread. m_gateLock and m_gateChanged guard the
 * connection result and the gate flag. An error in a cycle goes to OnCycleDone and the loop
 * carries on; OnEnd is called once, when the thread ends.
 */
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
QString ErrorText(const std::exception &error)
{
    // dynamic_cast yields null for any other exception type, and that type's what() text is then
    // decoded as local 8-bit.
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}
} // namespace

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName,
                                   const QString &serverName, const QString &dbName, int verifyType,
                                   const QString &dbUser, const QString &dbPassword, bool &flagConnect,
                                   int statementLimitSeconds)
    : m_globalShopNo(globalShopNo), m_globalUserName(globalUserName), m_serverName(serverName), m_dbName(dbName),
      m_verifyType(verifyType), m_dbUser(dbUser), m_dbPassword(dbPassword), m_platformUrl(PlatformBaseUrl()),
      m_statementLimitSeconds(statementLimitSeconds > 0 ? statementLimitSeconds : ErpStatementLimitSeconds)
{
    m_connectionSettings = ErpConnectionSettings(m_verifyType, m_serverName, m_dbName, m_dbUser, m_dbPassword);
    // The worker opens the connection and then waits at the gate for Start.
    m_gated = true;
    WorkerThread::Start();
    std::unique_lock<std::mutex> lock(m_gateLock);
    // Blocks the caller until OpenConnection sets m_connectDone; the predicate guards against
    // spurious wake-ups. Even when the open failed, the thread stays held at the gate until Start
    // or the destructor releases it.
    m_gateChanged.wait(lock, [this] { return m_connectDone; });
    flagConnect = m_connectError.isEmpty();
}

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName,
                                   const QString &onlineErpAccount, const QString &onlineErpUser,
                                   const QString &onlineErpPassword)
    : m_globalShopNo(globalShopNo), m_globalUserName(globalUserName), m_onlineErpAccount(onlineErpAccount),
      m_onlineErpUser(onlineErpUser), m_onlineErpPassword(onlineErpPassword), m_platformUrl(PlatformBaseUrl())
{
}

PublishingWorker::~PublishingWorker()
{
    // Terminate marks the stop, OpenGate wakes a thread still held in WaitForStart, and WaitFor
    // then waits for Execute to finish.
    Terminate();
    OpenGate();
    WaitFor();
}

void PublishingWorker::Start()
{
    // In gated mode the thread is already running, so Start only opens the gate.
    if (m_gated)
        OpenGate();
    else
        WorkerThread::Start();
}

DbConnectionSettings PublishingWorker::ConnectionSettings() const
{
    return m_connectionSettings;
}

QString PublishingWorker::ConnectError() const
{
    // Locked because the worker thread writes m_connectError.
    std::lock_guard<std::mutex> lock(m_gateLock);
    return m_connectError;
}

void PublishingWorker::OpenConnection()
{
    QString error;
    // The object is kept even if the open throws, so a later AutoSyncLocal finds it not connected
    // and tries to open it again.
    m_connection = std::make_unique<DbConnection>();
    try {
        OpenErpConnection(*m_connection, m_connectionSettings, m_statementLimitSeconds);
    } catch (const std::exception &e) {
        error = ErrorText(e);
        // Fallback text for an exception that carries an empty message.
        if (error.isEmpty())
            error = QStringLiteral("数据库连接失败！");
    }
    // The error and the done flag are published together under the lock. The notify then releases
    // the waiting constructor.
    std::lock_guard<std::mutex> lock(m_gateLock);
    m_connectError = error;
    m_connectDone = true;
    m_gateChanged.notify_all();
}

// Held here until Start or a stop; a stop is seen within 100 ms even without a wake-up.
void PublishingWorker::WaitForStart()
{
    std::unique_lock<std::mutex> lock(m_gateLock);
    // The 100 ms timeout makes the loop recheck Terminated even when nothing notifies the
    // condition variable.
    while (!m_gateOpen && !Terminated())
        m_gateChanged.wait_for(lock, std::chrono::milliseconds(100));
}

void PublishingWorker::OpenGate()
{
    std::lock_guard<std::mutex> lock(m_gateLock);
    m_gateOpen = true;
    m_gateChanged.notify_all();
}

void PublishingWorker::Execute()
{
    FreeOnTerminate = false;
    QString endError;
    try {
        // Only gated mode opens a database connection, so an online-mode worker never has
        // m_connection.
        if (m_gated) {
            OpenConnection();
            WaitForStart();
        }
        RunCycles();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        endError = ErrorText(e);
    } catch (...) {
        endError = QStringLiteral("未知错误");
    }
    // The connection goes on the thread that opened it.
    m_connection.reset();
    // A quiet stop by SilentAbort leaves endError empty, so OnEnd gets empty text in that case.
    if (OnEnd)
        OnEnd(endError);
}

void PublishingWorker::RunCycles()
{
    // The period is slept in 100 ms steps so that a stop is seen quickly. For example, periodMs
    // 250 gives ceil(2.5) = 3 steps, about 300 ms in all. The step count is worked out once,
    // before the first cycle.
    const double steps = std::ceil(double(m_settings.periodMs) / 100.0);
    while (!Terminated()) {
        // OnCycleDone runs after every cycle, with empty text when the cycle had no error and no
        // skipped rows.
        const QString error = RunCycle();
        if (OnCycleDone)
            OnCycleDone(error);
        for (double step = 0; step < steps; ++step) {
            if (Terminated())
                break;
            QThread::msleep(100);
        }
    }
}

// A failing cycle ends here, not the thread: the next period tries again, with a fresh connection.
QString PublishingWorker::RunCycle()
{
    // Reset each cycle, so the skip message counts only this cycle's rows.
    m_skippedRows = 0;
    m_skippedExample.clear();
    try {
        // An unknown m_softType does nothing and reports an empty error, the same as a good cycle.
        switch (m_softType) {
        case 0: AutoSyncForWexel(); break;
        case 1: m_settings.hasPriceSource ? AutoSyncForBossedWD() : AutoSyncForBossedOther(); break;
        case 2: AutoSyncForSiHui(); break;
        case 3: AutoSyncForOnlineErp(); break;
        default: break;
        }
    } catch (const SilentAbort &) {
        // An abort caused by a stop is rethrown so Execute ends the thread. Any other abort only
        // ends this cycle, with a message.
        if (Terminated())
            throw;
        return QStringLiteral("操作已中止");
    } catch (const std::exception &e) {
        // Closing makes the next AutoSyncLocal find the connection not connected and open it
        // again.
        if (m_connection)
            m_connection->Close();
        return ErrorText(e);
    }
    // For example, three skipped rows give a count of 3 plus the part number and reason of the
    // first one skipped.
    if (m_skippedRows > 0)
        return QStringLiteral("%1个配件的库存或价格无法读取，已跳过（%2）").arg(m_skippedRows).arg(m_skippedExample);
    return QString();
}

void PublishingWorker::SkipRow(const QString &partNo, const QString &reason)
{
    // Post-increment: only the first skipped row of a cycle sets the example.
    if (m_skippedRows++ == 0)
        m_skippedExample = QStringLiteral("配件编号 %1：%2").arg(partNo, reason);
}

// The same request routine as the forms', so a reply reads the same here (a gzip-encoded one inflated) as in
// an upload by hand.
bool PublishingWorker::PostFormData(const QString &url, std::unique_ptr<MultipartForm> form, QByteArray &response,
                                    QString &err)
{
    return PostMultipartForm(url, std::move(form), response, err);
}

void PublishingWorker::StopPoint() const
{
    // Called between pages and rows, so a stop breaks into a long cycle instead of waiting for it
    // to end.
    if (Terminated())
        Abort();
}

AutoSyncOptions PublishingWorker::Options() const
{
    // Built from the current m_settings on each call; both sources call it once per cycle.
    AutoSyncOptions options;
    options.ShopNo = m_globalShopNo;
    options.StockShowType = m_settings.stockAmountType;
    options.PlatformPriceShowType = m_settings.platformPriceType;
    options.CirclePriceShowType = m_settings.circlePriceType;
    options.PlatformPriceRate = m_settings.platformPriceRate;
    options.CirclePriceRate = m_settings.circlePriceRate;
    options.PlatformPriceField = m_settings.platformPriceLevel;
    options.CirclePriceField = m_settings.circlePriceLevel;
    return options;
}

// A batch the platform did not take ends the cycle, so the dealer hears of it; the next period sends the
// parts again. A reply that is no envelope at all is left unread.
void PublishingWorker::PostBatch(const QString &data)
{
    QByteArray response;
    QString err;
    if (!PostFormData(m_platformUrl + QLatin1String(AutoSyncPath), AutoSyncForm(m_globalUserName, data), response, err))
        throw Exception(QStringLiteral("上传到平台失败：") + err);
    const QJsonDocument reply = QJsonDocument::fromJson(response);
    // IsEnvelopeSuccess accepts only a JSON boolean true. So "success": false, and even the string
    // "true", count as a rejection. A body without a "success" key, or one that is not a JSON
    // object, passes.
    if (reply.isObject() && reply.object().contains(QLatin1String("success")) && !IsEnvelopeSuccess(reply.object()))
        throw Exception(QStringLiteral("平台拒绝了自动发布的数据：") +
                        EnvelopeMessageOr(reply.object(), QStringLiteral("未说明原因")));
}

void PublishingWorker::AutoSyncForWexel()
{
    AutoSyncLocal(ErpProfile(ErpProfileKind::Wexel));
}

void PublishingWorker::AutoSyncForBossedWD()
{
    AutoSyncLocal(ErpProfile(ErpProfileKind::BossedWD));
}

void PublishingWorker::AutoSyncForBossedOther()
{
    AutoSyncLocal(ErpProfile(ErpProfileKind::BossedOther));
}

void PublishingWorker::AutoSyncForSiHui()
{
    AutoSyncLocal(ErpProfile(ErpProfileKind::SiHui));
}

void PublishingWorker::AutoSyncLocal(const ErpProfileData &profile)
{
    // An online-mode worker has no connection, so this does nothing for it.
    if (!m_connection)
        return;
    if (!m_connection->Connected()) {
        try {
            m_connection->Open();
        } catch (const std::exception &e) {
            throw Exception(QStringLiteral("无法连接ERP数据库：") + ErrorText(e));
        }
    }
    const ErpStatementPair statements = ErpAutoSyncStatements(profile, ErpMappingOf(m_commonFieldConfig),
                                                              m_settings.warehouseCode, m_settings.companyCode);
    const ErpQueryResult count = RunErpQuery(*m_connection, statements.Count);
    // A total of zero or less ends the cycle without any post.
    const qint64 total = ErpValueInteger(ErpFirstValue(count, QStringLiteral("total")));
    if (total <= 0)
        return;

    const AutoSyncOptions options = Options();
    // The platform takes "issaling" only when the whole selection goes in one batch.
    const bool onePage = total <= ErpAutoSyncPageSize;
    // Ceiling division: a total of two full pages plus one row gives 3 pages.
    const qint64 pages = onePage ? 1 : (total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
    for (qint64 page = 1; page <= pages; ++page) {
        // With a single page there is no stop point before the query; the rows still check for a
        // stop.
        if (!onePage)
            StopPoint();
        const ErpQueryResult rows =
            RunErpQuery(*m_connection, ErpAutoSyncPageStatement(statements.Page, int(total), int(page)));
        QList<JsonStringItem> batch;
        for (const QSqlRecord &row : rows.Rows) {
            StopPoint();
            // Only this program's Exception marks one row as skipped; any other exception ends the
            // whole cycle.
            try {
                batch << AutoSyncItem(options, AutoSyncPartOfRecord(row, options), onePage);
            } catch (const Exception &e) {
                SkipRow(ErpValueText(ErpColumnValue(row, QStringLiteral("PartNo"))), e.Message());
            }
        }
        // A page whose rows were all skipped sends nothing.
        if (!batch.isEmpty())
            PostBatch(JsonArrayOfItems(batch));
    }
}

void PublishingWorker::AutoSyncForOnlineErp()
{
    const AutoSyncOptions options = Options();
    const QString url =
        OnlineErpAccountUrl(m_loginUrl, QStringLiteral("PartsInfo/findPageQelPartsInfo.do"), m_onlineErpAccount);
    // Starts at 1 and grows only from the first page's Total.
    qint64 pages = 1;
    for (qint64 page = 1; page <= pages; ++page) {
        if (page > 1)
            StopPoint();
        QByteArray response;
        QString err;
        // A page that does not come ends the cycle; it is asked for again in the next period, not at once.
        if (!PostFormData(url, OnlinePartsPageForm(m_settings.warehouseCode, m_settings.companyCode, int(page)),
                          response, err))
            throw Exception(QStringLiteral("无法连接在线ERP服务：") + err);
        StopPoint();
        const OnlinePartsPage reply = ParseOnlinePartsPage(response, page == 1);
        // For example, a Total one above ErpAutoSyncPageSize gives 2 pages; later pages never
        // change the count.
        if (page == 1 && reply.Total > ErpAutoSyncPageSize)
            pages = (reply.Total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
        QList<JsonStringItem> batch;
        for (const QJsonValue &row : reply.Rows) {
            StopPoint();
            try {
                batch << AutoSyncItem(options, AutoSyncPartOfOnlineRow(row, options), true);
            } catch (const Exception &e) {
                SkipRow(JsonValueText(row.toObject().value(QLatin1String("partno"))), e.Message());
            }
        }
        // Posted even when the page had no rows or every row was skipped.
        PostBatch(JsonArrayOfItems(batch));
    }
}
