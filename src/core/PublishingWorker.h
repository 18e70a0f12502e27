#pragma once

#include "core/ErpConnectParams.h"
#include "core/ErpProfiles.h"
#include "core/FieldMappingTypes.h"
#include "core/PlatformRequests.h"
#include "core/PublishingSettings.h"
#include "platform/base/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class DbConnection;
class StatementCancel;
class MultipartForm;
class QThread;
class QTimer;
struct ErpProfileData;

// Seconds an ERP statement of the publishing thread may wait for the database before it fails (that cycle
// then fails and says so; the next period tries again). A database server that stops answering thus holds
// the thread, and the program's end that waits for it, about as long as a platform request's deadline
// (a server that takes not even the cancel, twice that): ErpStatementLimitSeconds unless the thread is given
// a shorter one (tests). A stop does not wait for the limit: it cancels the statement under way.

// The automatic publishing worker. Made on the GUI thread with the logged-in dealer and the connection data,
// filled through its public fields and started once; it then runs on a thread of its own, which it makes
// (and its owner's thread frees): one publishing cycle, a pause for the period, and again until it is
// stopped. It shows nothing: an error inside a cycle ends that cycle only, and the worker reports each
// cycle's outcome and its own end through cycleDone and ended, sent on its own thread.
//
// A local worker's database connection lives on the worker's thread, since Qt SQL lets a connection be used
// only by the thread that opened it: openConnection opens it there and connectionOpened answers; start runs
// the first cycle after that.
class PublishingWorker : public QObject
{
    Q_OBJECT

  public:
    // A local ERP database. Each of its statements may take statementLimitSeconds (0:
    // ErpStatementLimitSeconds).
    PublishingWorker(const QString &globalShopNo, const QString &globalUserName, const QString &serverName,
                     const QString &dbName, int verifyType, const QString &dbUser, const QString &dbPassword,
                     int statementLimitSeconds = ErpStatementLimitSeconds);
    // The online ERP service: no connection.
    PublishingWorker(const QString &globalShopNo, const QString &globalUserName, const QString &onlineErpAccount,
                     const QString &onlineErpUser, const QString &onlineErpPassword);
    // Stops a running worker and waits for its thread (a worker that never started is not waited for).
    // Owners that must not wait hand it to release instead.
    ~PublishingWorker() override;

    // A local worker starts opening its connection on its thread; connectionOpened follows. Once only; the
    // online worker has nothing to open.
    void openConnection();
    // Runs the cycles (after the connection's opening, for a local worker). Once only.
    void start();
    // Asks the worker to stop and returns at once: the request and the statement under way are cancelled,
    // the pause ends, and ended("") follows once the thread has ended. The thread may ask it too.
    void stop();
    bool stopRequested() const { return m_stopRequested; }
    // Its thread was started and has ended, or was never started.
    bool hasEnded() const;

    // For an owner that stops waiting for the worker (on the GUI thread): asks it to stop and frees it (and
    // its thread) there once its thread has ended (platform/base/ThreadLeftovers.h). Nobody may touch it
    // after this call; its signals still come until then.
    static void release(std::unique_ptr<PublishingWorker> worker);

    // Set by the starter before the start, never afterwards.
    PublishingSettings m_settings;                     // for Bossed, hasPriceSource picks the series with companies
    std::optional<ErpKind> m_erpKind = ErpKind::Wexel; // whose cycle runs; none: no cycle, only the pauses
    FieldConfig m_commonFieldConfig;
    QString m_loginUrl; // the online service's base address, ending in "/"

    // The connection settings the local constructor used (for the starter's and the tests' eyes).
    DbConnectionSettings connectionSettings() const;

  signals:
    // The local connection's attempt has ended: error is empty when it opened, else why not.
    void connectionOpened(const QString &error);
    // After every cycle that ran, as it ended at `at`: why it failed, or empty text when it went through.
    void cycleDone(const QString &error, const QDateTime &at);
    // Once, as the thread ends: the error that ended it, or empty text when it was stopped.
    void ended(const QString &error);

  private:
    void openOnThread();
    void runCycle();
    void endOnThread();
    // Why the cycle failed, empty when it went through; stop when it was asked to stop.
    Result<QString> cycleOutcome();
    Outcome autoSyncLocal(const ErpProfileData &profile);
    Outcome autoSyncForOnlineErp();
    // Posts a multipart form; the reply body, inflated when gzip-encoded; a stop cancels the request.
    RequestReply postFormData(const QString &url, std::unique_ptr<MultipartForm> form);
    Outcome postBatch(const QString &data);
    void skipRow(const QString &partNo, const QString &reason);
    void startThread();

    QString m_globalShopNo;
    QString m_globalUserName;
    QString m_onlineErpAccount;
    QString m_onlineErpUser;
    QString m_onlineErpPassword;
    bool m_local = false;
    DbConnectionSettings m_connectionSettings;
    std::unique_ptr<DbConnection> m_connection; // created, used and freed on the worker's thread only
    // Shared with the connection; a stop asked on any thread cancels its statements through it.
    const std::shared_ptr<StatementCancel> m_statementCancel;
    QString m_platformUrl; // taken at construction, so the running thread reads no shared state
    int m_statementLimitSeconds = ErpStatementLimitSeconds;

    // Made and freed by the thread that makes the worker; the worker lives on it once it has started.
    std::unique_ptr<QThread> m_thread;
    bool m_opening = false; // asked on the owner's thread only
    bool m_started = false;
    std::atomic_bool m_stopRequested{false};
    std::atomic_bool m_endReported{false};
    QTimer *m_pause = nullptr; // made on the worker's thread
    QString m_endError;        // touched on the worker's thread only

    // Rows of the current cycle whose values could not be read; the rest of their batch still goes.
    int m_skippedRows = 0;
    QString m_skippedExample;
};
