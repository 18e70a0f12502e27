#include "core/PublishingWorker.h"

#include "core/AutoPublishItems.h"
#include "core/ErpConnectParams.h"
#include "core/ErpStatements.h"
#include "core/OnlineErpAddress.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/ReplyEnvelope.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DataSet.h"
#include "platform/net/Multipart.h"
#include "platform/base/Abort.h"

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
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}
} // namespace

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName,
                                   const QString &serverName, const QString &dbName, int verifyType,
                                   const QString &dbUser, const QString &dbPassword, bool &flagConnect,
                                   int statementLimitSeconds)
    : FGlobalShopNo(globalShopNo), FGlobalUserName(globalUserName), FServerName(serverName), FDBName(dbName),
      FVerifyType(verifyType), FDBUser(dbUser), FDBPassword(dbPassword), FPlatformUrl(PlatformBaseUrl()),
      FStatementLimitSeconds(statementLimitSeconds > 0 ? statementLimitSeconds : ErpStatementLimitSeconds)
{
    FConnectionParams = ErpConnectParams(FVerifyType, FServerName, FDBName, FDBUser, FDBPassword);
    // The worker opens the connection and then waits at the gate for Start.
    FGated = true;
    TThread::Start();
    std::unique_lock<std::mutex> lock(FGateLock);
    FGateChanged.wait(lock, [this] { return FConnectDone; });
    flagConnect = FConnectError.isEmpty();
}

PublishingWorker::PublishingWorker(const QString &globalShopNo, const QString &globalUserName, const QString &onlineErpAccount,
                                   const QString &onlineErpUser, const QString &onlineErpPassword)
    : FGlobalShopNo(globalShopNo), FGlobalUserName(globalUserName), FOnlineErpAccount(onlineErpAccount), FOnlineErpUser(onlineErpUser),
      FOnlineErpPassword(onlineErpPassword), FPlatformUrl(PlatformBaseUrl())
{
}

PublishingWorker::~PublishingWorker()
{
    Terminate();
    OpenGate();
    WaitFor();
}

void PublishingWorker::Start()
{
    if (FGated)
        OpenGate();
    else
        TThread::Start();
}

QStringList PublishingWorker::ConnectionParams() const
{
    return FConnectionParams;
}

QString PublishingWorker::ConnectError() const
{
    std::lock_guard<std::mutex> lock(FGateLock);
    return FConnectError;
}

void PublishingWorker::OpenConnection()
{
    QString error;
    FConnection = std::make_unique<DbConnection>();
    FQuery = std::make_unique<DataSet>(nullptr, FConnection.get());
    try {
        OpenErpConnection(*FConnection, FConnectionParams, FStatementLimitSeconds);
    } catch (const std::exception &e) {
        error = ErrorText(e);
        if (error.isEmpty())
            error = QStringLiteral("数据库连接失败！");
    }
    std::lock_guard<std::mutex> lock(FGateLock);
    FConnectError = error;
    FConnectDone = true;
    FGateChanged.notify_all();
}

// Held here until Start or a stop; a stop is seen within 100 ms even without a wake-up.
void PublishingWorker::WaitForStart()
{
    std::unique_lock<std::mutex> lock(FGateLock);
    while (!FGateOpen && !Terminated())
        FGateChanged.wait_for(lock, std::chrono::milliseconds(100));
}

void PublishingWorker::OpenGate()
{
    std::lock_guard<std::mutex> lock(FGateLock);
    FGateOpen = true;
    FGateChanged.notify_all();
}

void PublishingWorker::Execute()
{
    FreeOnTerminate = false;
    QString endError;
    try {
        if (FGated) {
            OpenConnection();
            WaitForStart();
        }
        RunCycles();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        endError = ErrorText(e);
    } catch (...) {
        endError = QStringLiteral("未知错误");
    }
    // The connection goes on the thread that opened it.
    FQuery.reset();
    FConnection.reset();
    if (OnEnd)
        OnEnd(endError);
}

void PublishingWorker::RunCycles()
{
    const double steps = std::ceil(double(FSettings.periodMs) / 100.0);
    while (!Terminated()) {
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
    FSkippedRows = 0;
    FSkippedExample.clear();
    try {
        switch (FSoftType) {
        case 0: AutoSyncForWexel(); break;
        case 1: FSettings.hasPriceSource ? AutoSyncForBossedWD() : AutoSyncForBossedOther(); break;
        case 2: AutoSyncForSiHui(); break;
        case 3: AutoSyncForOnlineErp(); break;
        default: break;
        }
    } catch (const EAbort &) {
        if (Terminated())
            throw;
        return QStringLiteral("操作已中止");
    } catch (const std::exception &e) {
        if (FConnection) {
            FQuery->Close();
            FConnection->Close();
        }
        return ErrorText(e);
    }
    if (FSkippedRows > 0)
        return QStringLiteral("%1个配件的库存或价格无法读取，已跳过（%2）").arg(FSkippedRows).arg(FSkippedExample);
    return QString();
}

void PublishingWorker::SkipRow(const QString &partNo, const QString &reason)
{
    if (FSkippedRows++ == 0)
        FSkippedExample = QStringLiteral("配件编号 %1：%2").arg(partNo, reason);
}

// The same request routine as the forms', so a reply reads the same here (a gzip-encoded one inflated) as in
// an upload by hand.
bool PublishingWorker::PostFormData(const QString &url, std::unique_ptr<TMultipartForm> form, QByteArray &response,
                                    QString &err)
{
    return PostMultipartForm(url, std::move(form), response, err);
}

void PublishingWorker::StopPoint() const
{
    if (Terminated())
        Abort();
}

TAutoSyncOptions PublishingWorker::Options() const
{
    TAutoSyncOptions options;
    options.ShopNo = FGlobalShopNo;
    options.StockShowType = FSettings.stockAmountType;
    options.PlatPriceShowType = FSettings.platformPriceType;
    options.CirclePriceShowType = FSettings.circlePriceType;
    options.PlatPriceRate = FSettings.platformPriceRate;
    options.CirclePriceRate = FSettings.circlePriceRate;
    options.PlatPriceField = FSettings.platformPriceLevel;
    options.CirclePriceField = FSettings.circlePriceLevel;
    return options;
}

// A batch the platform did not take ends the cycle, so the dealer hears of it; the next period sends the
// parts again. A reply that is no envelope at all is left unread.
void PublishingWorker::PostBatch(const QString &data)
{
    QByteArray response;
    QString err;
    if (!PostFormData(FPlatformUrl + QLatin1String(AutoSyncPath), AutoSyncForm(FGlobalUserName, data), response, err))
        throw Exception(QStringLiteral("上传到平台失败：") + err);
    const QJsonDocument reply = QJsonDocument::fromJson(response);
    if (reply.isObject() && reply.object().contains(QLatin1String("success")) && !IsEnvelopeSuccess(reply.object()))
        throw Exception(QStringLiteral("平台拒绝了自动发布的数据：") +
                        EnvelopeMessageOr(reply.object(), QStringLiteral("未说明原因")));
}

void PublishingWorker::AutoSyncForWexel()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::Wexel));
}

void PublishingWorker::AutoSyncForBossedWD()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::BossedWD));
}

void PublishingWorker::AutoSyncForBossedOther()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::BossedOther));
}

void PublishingWorker::AutoSyncForSiHui()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::SiHui));
}

void PublishingWorker::AutoSyncLocal(const TErpProfile &profile)
{
    if (!FConnection)
        return;
    if (!FConnection->Connected()) {
        try {
            FConnection->Open();
        } catch (const std::exception &e) {
            throw Exception(QStringLiteral("无法连接ERP数据库：") + ErrorText(e));
        }
    }
    const TErpStatementPair statements = ErpAutoSyncStatements(profile, ErpMappingOf(FCommonFieldConfig),
                                                               FSettings.warehouseCode, FSettings.companyCode);
    const auto reopen = [this](const QString &sql) {
        FQuery->Close();
        FQuery->SQL.clear();
        FQuery->Open(sql);
    };
    reopen(statements.Count);
    if (!FQuery->Active())
        return;
    const qint64 total = FQuery->FieldByName(QStringLiteral("total")).AsLargeInt();
    if (total <= 0)
        return;

    const TAutoSyncOptions options = Options();
    // The platform takes "issaling" only when the whole selection goes in one batch.
    const bool onePage = total <= ErpAutoSyncPageSize;
    const qint64 pages = onePage ? 1 : (total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
    for (qint64 page = 1; page <= pages; ++page) {
        if (!onePage)
            StopPoint();
        reopen(ErpAutoSyncPageStatement(statements.Page, int(total), int(page)));
        if (!FQuery->Active() || FQuery->IsEmpty())
            continue;
        QList<TJsonStringItem> batch;
        for (FQuery->First(); !FQuery->Eof(); FQuery->Next()) {
            StopPoint();
            try {
                batch << AutoSyncItem(options, AutoSyncPartOfRecord(*FQuery, options), onePage);
            } catch (const Exception &e) {
                SkipRow(FQuery->FieldByName(QStringLiteral("PartNo")).AsString(), e.Message());
            }
        }
        if (!batch.isEmpty())
            PostBatch(JsonArrayOfItems(batch));
    }
}

void PublishingWorker::AutoSyncForOnlineErp()
{
    const TAutoSyncOptions options = Options();
    const QString url = OnlineErpAccountUrl(FLoginUrl, QStringLiteral("PartsInfo/findPageQelPartsInfo.do"), FOnlineErpAccount);
    qint64 pages = 1;
    for (qint64 page = 1; page <= pages; ++page) {
        if (page > 1)
            StopPoint();
        QByteArray response;
        QString err;
        // A page that does not come ends the cycle; it is asked for again in the next period, not at once.
        if (!PostFormData(url, OnlinePartsPageForm(FSettings.warehouseCode, FSettings.companyCode, int(page)), response,
                          err))
            throw Exception(QStringLiteral("无法连接在线ERP服务：") + err);
        StopPoint();
        const TOnlinePartsPage reply = ParseOnlinePartsPage(response, page == 1);
        if (page == 1 && reply.Total > ErpAutoSyncPageSize)
            pages = (reply.Total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
        QList<TJsonStringItem> batch;
        for (const QJsonValue &row : reply.Rows) {
            StopPoint();
            try {
                batch << AutoSyncItem(options, AutoSyncPartOfOnlineRow(row, options), true);
            } catch (const Exception &e) {
                SkipRow(JsonValueText(row.toObject().value(QLatin1String("partno"))), e.Message());
            }
        }
        PostBatch(JsonArrayOfItems(batch));
    }
}
