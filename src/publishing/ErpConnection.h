#pragma once

#include "platform/db/DatabaseWorker.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Outcomes.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// Holds the ERP connection that the ERP database search forms share, and a second one that only tests
// connection data. Each lives on a worker thread of its own that opens, uses and closes it (Qt SQL lets a
// connection be used only by the thread that opened it); the forms hand the workers their statements and
// get plain values back. The connection dialog fills in the settings at each connect. The program body
// makes one right after the main window and hands it to the window, which hands it through the source
// chooser.
class ErpConnection : public QObject
{
    Q_OBJECT

  public:
    explicit ErpConnection(QObject *owner = nullptr);
    // Closes every connection after what its worker was handed, without waiting: the workers end on their
    // own, at most a statement's limit later, and the end of the program waits for those still running.
    ~ErpConnection() override;

    // The shared connection: opened by the connection dialog, used by the ERP database search forms, closed
    // when a search form closes.
    DatabaseWorker *commonWorker();
    // The shared connection for a new connect. A worker still busy with a statement nobody waits for any
    // more (its form closed in the middle) is left to finish on its own, so the connect does not queue
    // behind it; it closes its connection when done.
    DatabaseWorker *commonWorkerForConnect();
    // Open only while "测试连接" runs.
    DatabaseWorker *testWorker();

    // Whether the shared or the test connection is open, as their workers last saw it.
    bool commonConnected() const { return m_common && m_common->connected(); }
    bool testConnected() const { return m_test && m_test->connected(); }

    // A connect or a statement still runs on some worker, one left to finish on its own included.
    bool busy() const;

    // Seconds a statement of the forms may wait for the database (ErpStatementLimitSeconds unless a test
    // shortens it); read when a connection opens.
    int statementLimit() const { return m_statementLimit; }
    void setStatementLimit(int seconds) { m_statementLimit = seconds; }

    // Opens the worker's connection on settings with the statement limit; false when it failed (the
    // connection is then closed). To be run on the worker.
    static bool openQuietly(DbConnection &connection, const DbConnectionSettings &settings, int statementLimit);
    // Closes a worker's connection after the statements handed before; nobody waits for it.
    static void postClose(DatabaseJobQueue &jobs);

  private:
    void retire(std::unique_ptr<DatabaseWorker> worker);

    std::unique_ptr<DatabaseWorker> m_common;
    std::unique_ptr<DatabaseWorker> m_test;
    // Workers finishing a statement that was given up; each goes once its thread has ended.
    std::vector<std::unique_ptr<DatabaseWorker>> m_retired;
    int m_statementLimit;
};

// Runs job on the connection of a worker (given by its jobs) while window is busy (see BusyWindow); then acts
// on its result on the GUI thread: a value goes to then, a stop is acted on as a handler acts on it (carryOn:
// a statement that failed shows the database's words in the default error box) and nothing follows it.
// Closing the window drops the result: the statement itself runs on to its end, or its limit, on the
// worker. Without a worker the job fails as a statement on no connection does. An exception that escapes the
// job is the unexpected: the backstop's box shows it, and nothing follows it either.
template <typename T>
void runOnConnection(QWidget *window, std::shared_ptr<DatabaseJobQueue> jobs,
                     std::function<Result<T>(DbConnection &)> job, std::function<void(T)> then)
{
    auto busy = std::make_shared<BusyWindow>(window);
    auto result = std::make_shared<std::optional<Result<T>>>();
    DatabaseJobQueue::Answer answered = [busy, result, window, then = std::move(then)](const Outcome &ran,
                                                                                       std::exception_ptr unexpected) {
        // The window takes input again before what follows, so a message it shows is answered as usual.
        busy->end();
        if (unexpected) {
            showUnexpected(unexpected);
            return;
        }
        if (!carryOn(ran, window) || !carryOn(**result, window))
            return;
        then(std::move(**result).value());
    };
    if (!jobs) {
        QMetaObject::invokeMethod(
            window,
            [answered = std::move(answered)] {
                answered(Outcome::defaultError(QStringLiteral("Connection is not defined")), nullptr);
            },
            Qt::QueuedConnection);
        return;
    }
    jobs->run([result, job = std::move(job)](DbConnection &connection) { result->emplace(job(connection)); }, window,
              std::move(answered));
}
