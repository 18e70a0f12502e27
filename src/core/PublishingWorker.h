#pragma once

#include "core/ErpConnectParams.h"
#include "core/ErpProfiles.h"
#include "core/FieldMappingTypes.h"
#include "core/PublishingSettings.h"
#include "platform/base/WorkerThread.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DbConnection;
class StatementCancel;
class MultipartForm;
struct ErpProfileData;

// Seconds an ERP statement of the publishing thread may wait for the database before it fails (that cycle
// then fails and says so; the next period tries again). A database server that stops answering thus holds
// the thread, and the program's end that waits for it, about as long as a platform request's deadline
// (a server that takes not even the cancel, twice that): ErpStatementLimitSeconds unless the thread is given
// a shorter one (tests). A stop does not wait for the limit: it cancels the statement under way.

// The automatic publishing worker. Created suspended with the logged-in dealer and the connection data,
// filled through its public fields, started once; it then runs one publishing cycle, pauses for the period
// and repeats until it is terminated. It shows nothing: an error inside a cycle ends that cycle only, and
// the thread reports each cycle's outcome and its own end through OnCycleDone and OnEnd. It never frees
// itself; its owner does, after waitFor.
//
// A local thread's database connection lives on the worker: the worker starts at construction, opens the
// connection there and waits for Start before it runs its first cycle. Qt SQL lets a connection be used
// only by the thread that opened it. The constructor does not wait for the connection: whoever starts the
// thread waits for it with connectionWait(), off the GUI thread.
class PublishingWorker : public WorkerThread
{
  public:
    // A local ERP database: the worker starts opening the thread's own connection (a failure is never raised;
    // connectionWait() tells whether it opened, connectError() why not). Each of its statements may take
    // statementLimitSeconds (0: ErpStatementLimitSeconds). Made on the thread that frees it.
    PublishingWorker(const QString &globalShopNo, const QString &globalUserName, const QString &serverName,
                     const QString &dbName, int verifyType, const QString &dbUser, const QString &dbPassword,
                     int statementLimitSeconds = ErpStatementLimitSeconds);
    // The online ERP service: no connection.
    PublishingWorker(const QString &globalShopNo, const QString &globalUserName, const QString &onlineErpAccount,
                     const QString &onlineErpUser, const QString &onlineErpPassword);
    // Stops a running body first (a thread that never started is not waited for).
    ~PublishingWorker() override;

    void start() override;

    // Set by the starter before the start, never afterwards.
    PublishingSettings m_settings;                     // for Bossed, hasPriceSource picks the series with companies
    std::optional<ErpKind> m_erpKind = ErpKind::Wexel; // whose cycle runs; none: no cycle, only the pauses
    FieldConfig m_commonFieldConfig;
    QString m_loginUrl; // the online service's base address, ending in "/"

    // Set by the owner before the start; called on the worker thread. OnCycleDone after every cycle that
    // ran, with the reason it failed or empty text when it went through; OnEnd once when the body ends, with
    // the error that ended it or empty text when it was stopped.
    std::function<void(const QString &error)> onCycleDone;
    std::function<void(const QString &error)> onEnd;

    // The connection settings the local constructor used (for the starter's and the tests' eyes).
    DbConnectionSettings connectionSettings() const;
    // Why the local connection did not open; empty when it did or the attempt has not ended yet.
    QString connectError() const;

    // Waits until the local connection attempt has ended: true when the connection opened, false when it did
    // not or cancelled() turned true first (seen within 100 ms). The wait holds its own share of the
    // attempt's state, so it stays sound when the worker goes meanwhile; for a thread that may wait.
    using ConnectionWait = std::function<bool(const std::function<bool()> &cancelled)>;
    ConnectionWait connectionWait() const;

    // Posts a multipart form; the reply body, inflated when gzip-encoded. False with the error text on a
    // failed request. An empty URL sets err and ends with abortSilently().
    bool postFormData(const QString &url, std::unique_ptr<MultipartForm> form, QByteArray &response, QString &err);

    // The publishing cycles, run by Execute according to m_erpKind.
    void autoSyncForWexel();
    void autoSyncForBossedWD();
    void autoSyncForBossedOther();
    void autoSyncForSiHui();
    void autoSyncForOnlineErp();

  protected:
    void doWork() override;
    // A stop cancels the statement under way on the thread's connection.
    void stopRequested() override;

  private:
    void openConnection();
    void waitForStart();
    void openGate();
    void runCycles();
    QString runCycle(); // the reason the cycle failed, empty when it went through
    void autoSyncLocal(const ErpProfileData &profile);
    void postBatch(const QString &data);
    void skipRow(const QString &partNo, const QString &reason);
    void stopPoint() const; // abortSilently() once the thread is asked to stop

    QString m_globalShopNo;
    QString m_globalUserName;
    QString m_serverName;
    QString m_dbName;
    int m_verifyType = 0;
    QString m_dbUser;
    QString m_dbPassword;
    QString m_onlineErpAccount;
    QString m_onlineErpUser;
    QString m_onlineErpPassword;
    DbConnectionSettings m_connectionSettings;
    std::unique_ptr<DbConnection> m_connection; // created, used and freed on the worker only
    // Shared with the connection; a stop asked on any thread cancels its statements through it.
    const std::shared_ptr<StatementCancel> m_statementCancel = std::make_shared<StatementCancel>();
    QString m_platformUrl; // taken at construction, so the running thread reads no shared state
    int m_statementLimitSeconds = ErpStatementLimitSeconds;

    // The start gate of a local thread (see the class comment), shared with whoever waits for the connection.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool connectDone = false;
        bool open = false;
        QString connectError;
    };
    bool m_gated = false;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();

    // Rows of the current cycle whose values could not be read; the rest of their batch still goes.
    int m_skippedRows = 0;
    QString m_skippedExample;
};
