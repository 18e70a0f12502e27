/*
 * Runs automatic publishing on a thread. Each cycle reads parts either from a local ERP SQL Server
 * database or from the online ERP service, turns each row into a JSON item, and posts each batch
 * as a multipart form to the platform. Between cycles the thread sleeps about FIntervalPeriod
 * milliseconds in 100 ms slices, so termination is noticed within one slice. The first constructor
 * opens the database connection and reports the result through flagConnect; the second only keeps
 * the online account. FSoftType picks the source on each cycle, and StopPoint calls Abort between
 * pages and rows once termination has been requested.
 */
#include "publishing/uTimerThread.h"

#include "platform/db/FDConnection.h"
#include "platform/db/FDQuery.h"
#include "platform/net/Http.h"
#include "platform/net/Multipart.h"
#include "platform/vcl/Abort.h"
#include "publishing/AutoPublishItems.h"
#include "publishing/ErpStatements.h"
#include "shell/uPublicFunction.h"

#include <QThread>

#include <cmath>

TTimerThread::TTimerThread(const QString &globalShopNo, const QString &globalUserName, const QString &serverName,
                           const QString &dbName, int verifyType, const QString &dbUser, const QString &dbPassWord,
                           bool &flagConnect)
    : FGlobalShopNo(globalShopNo), FGlobalUserName(globalUserName), FServerName(serverName), FDBName(dbName),
      FVerifyType(verifyType), FDBUser(dbUser), FDBPassWord(dbPassWord), FPlatformUrl(PlatformBaseUrl())
{
    // flagConnect is cleared first and set only after Open succeeds. Any exception from Open is
    // swallowed, which leaves the flag false while the thread is still created.
    flagConnect = false;
    FDConn = std::make_unique<TFDConnection>();
    FDConn->Close();
    FDConn->Params.clear();
    FDConn->Params << QStringLiteral("DriverID=MSSQL") << QStringLiteral("Pooled=False")
                   << QStringLiteral("Server=") + FServerName.trimmed()
                   << QStringLiteral("Database=") + FDBName.trimmed();
    // Any nonzero verify type uses a SQL Server login with the trimmed user and password; zero
    // uses Windows authentication.
    if (FVerifyType != 0)
        FDConn->Params << QStringLiteral("User_Name=") + FDBUser.trimmed()
                       << QStringLiteral("Password=") + FDBPassWord.trimmed();
    else
        FDConn->Params << QStringLiteral("OSAuthent=Yes");
    try {
        FDConn->LoginPrompt = true;
        FDConn->Open();
        flagConnect = true;
    } catch (...) {
    }
    // The query is created even when the open failed; AutoSyncLocal checks Connected before it
    // uses the query.
    FDQuery = std::make_unique<TFDQuery>(nullptr, FDConn.get());
}

// With this constructor FDConn stays null, so ConnectionParams returns an empty list and every
// local sync returns at once.
TTimerThread::TTimerThread(const QString &globalShopNo, const QString &globalUserName, const QString &wexelNo,
                           const QString &wexelUser, const QString &wexelPassWord)
    : FGlobalShopNo(globalShopNo), FGlobalUserName(globalUserName), FWexelNo(wexelNo), FWexelUser(wexelUser),
      FWexelPassWord(wexelPassWord), FPlatformUrl(PlatformBaseUrl())
{
}

TTimerThread::~TTimerThread()
{
    // The thread is stopped and joined before the query and connection it uses are freed, and the
    // query is freed before its connection.
    TerminateAndWait();
    FDQuery.reset();
    FDConn.reset();
}

QStringList TTimerThread::ConnectionParams() const
{
    return FDConn ? FDConn->Params : QStringList();
}

void TTimerThread::Execute()
{
    FreeOnTerminate = false;
    // Example: FIntervalPeriod 1050 gives ceil(10.5) = 11 sleeps of 100 ms, so the pause rounds up
    // to 1100 ms. A period of zero gives no sleep, and cycles run back to back.
    const double steps = std::ceil(double(FIntervalPeriod) / 100.0);
    while (!Terminated()) {
        switch (FSoftType) {
        case 0: AutoSyncForWexel(); break;
        // Soft type 1 picks one of two profiles, depending on FExistsPrice.
        case 1: FExistsPrice ? AutoSyncForBossedWD() : AutoSyncForBossedOther(); break;
        case 2: AutoSyncForSiHui(); break;
        case 3: AutoSyncForNetWexel(); break;
        // An unknown soft type does no work, but the loop still sleeps the full interval.
        default: break;
        }
        for (double step = 0; step < steps; ++step) {
            if (Terminated())
                break;
            QThread::msleep(100);
        }
    }
}

bool TTimerThread::PostFormData(const QString &url, std::unique_ptr<TMultipartForm> form, QByteArray &response,
                                QString &err)
{
    err.clear();
    // An empty URL ends the cycle through Abort instead of returning false, so callers never see
    // this case as a failed post.
    if (url.isEmpty()) {
        err = QStringLiteral("请求地址不能为空！");
        Abort();
    }
    response.clear();
    const THttpReply reply = HttpPostMultipart(url, *form);
    // On failure the reason goes into err, and response stays cleared.
    if (!reply.Ok) {
        err = reply.Error;
        return false;
    }
    response = reply.Body;
    return true;
}

void TTimerThread::StopPoint() const
{
    if (Terminated())
        Abort();
}

TAutoSyncOptions TTimerThread::Options() const
{
    TAutoSyncOptions options;
    options.ShopNo = FGlobalShopNo;
    options.StockShowType = FSyncStockAmountType;
    options.PlatPriceShowType = FSyncPlatPriceType;
    options.CirclePriceShowType = FSyncCirclePriceType;
    options.PlatPriceRate = FSyncPlatPriceRate;
    options.CirclePriceRate = FSyncCirclePriceRate;
    options.PlatPriceField = FPlatPriceField;
    options.CirclePriceField = FCirclePriceField;
    return options;
}

// The platform's answer is not read: a failed post is left for the next cycle.
void TTimerThread::PostBatch(const QString &data)
{
    QByteArray response;
    QString err;
    PostFormData(FPlatformUrl + QLatin1String(AutoSyncPath), AutoSyncForm(FGlobalUserName, data), response, err);
}

void TTimerThread::AutoSyncForWexel()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::Wexel));
}

void TTimerThread::AutoSyncForBossedWD()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::BossedWD));
}

void TTimerThread::AutoSyncForBossedOther()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::BossedOther));
}

void TTimerThread::AutoSyncForSiHui()
{
    AutoSyncLocal(ErpProfile(TErpProfileKind::SiHui));
}

void TTimerThread::AutoSyncLocal(const TErpProfile &profile)
{
    // Returns at once for the online constructor, where FDConn is null, and when the constructor's
    // open failed.
    if (!FDConn || !FDConn->Connected())
        return;
    const TErpStatementPair statements =
        ErpAutoSyncStatements(profile, ErpMappingOf(FCommonFieldConfig), FStockNo, FCompNo);
    const auto reopen = [this](const QString &sql) {
        FDQuery->Close();
        FDQuery->SQL.clear();
        FDQuery->Open(sql);
    };
    reopen(statements.Count);
    if (!FDQuery->Active())
        return;
    // Zero or negative totals post nothing in this cycle.
    const qint64 total = FDQuery->FieldByName(QStringLiteral("total")).AsLargeInt();
    if (total <= 0)
        return;

    const TAutoSyncOptions options = Options();
    // The platform takes "issaling" only when the whole selection goes in one batch.
    const bool onePage = total <= ErpAutoSyncPageSize;
    // Example: a total of 2 × ErpAutoSyncPageSize + 1 gives 3 pages, while a total equal to
    // ErpAutoSyncPageSize stays one page.
    const qint64 pages = onePage ? 1 : (total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
    for (qint64 page = 1; page <= pages; ++page) {
        // A single page skips this check, but the row loop below still calls StopPoint.
        if (!onePage)
            StopPoint();
        reopen(ErpAutoSyncPageStatement(statements.Page, int(total), int(page)));
        // A page that failed to open or came back empty is skipped without a post.
        if (!FDQuery->Active() || FDQuery->IsEmpty())
            continue;
        QList<TJsonStringItem> batch;
        for (FDQuery->First(); !FDQuery->Eof(); FDQuery->Next()) {
            StopPoint();
            batch << AutoSyncItem(options, AutoSyncPartOfRecord(*FDQuery, options), onePage);
        }
        PostBatch(JsonArrayOfItems(batch));
    }
}

void TTimerThread::AutoSyncForNetWexel()
{
    const TAutoSyncOptions options = Options();
    const QString url = FLoginUrl + QLatin1String("PartsInfo/findPageQelPartsInfo.do?wexelno=") + FWexelNo;
    // pages starts at 1 and can be raised only by the first reply's total. Example: a total of
    // ErpAutoSyncPageSize + 1 gives 2 pages.
    qint64 pages = 1;
    for (qint64 page = 1; page <= pages; ++page) {
        if (page > 1)
            StopPoint();
        QByteArray response;
        QString err;
        if (!PostFormData(url, OnlinePartsPageForm(FStockNo, FCompNo, int(page)), response, err)) {
            if (page == 1)
                return; // no total known: nothing more to ask for in this cycle
            // A later page that fails is skipped, and the loop goes on to the next page number.
            continue;
        }
        StopPoint();
        const TOnlinePartsPage reply = ParseOnlinePartsPage(response, page == 1);
        if (page == 1 && reply.Total > ErpAutoSyncPageSize)
            pages = (reply.Total + ErpAutoSyncPageSize - 1) / ErpAutoSyncPageSize;
        QList<TJsonStringItem> batch;
        for (const QJsonValue &row : reply.Rows) {
            StopPoint();
            // The third argument is always true here, while the local path passes onePage.
            batch << AutoSyncItem(options, AutoSyncPartOfOnlineRow(row, options), true);
        }
        PostBatch(JsonArrayOfItems(batch));
    }
}
