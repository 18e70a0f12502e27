/*
 * Owns two database workers, one for the connection the search forms share and one for testing
 * connection data, each made on first use. A worker still busy when a new connect or test starts
 * is retired: told to finish, kept in FRetired until its finished signal, then deleted later,
 * while a fresh worker takes its place. Busy reports whether any worker, retired ones included,
 * still runs. OpenQuietly turns a failed open into false, and PostClose queues a close behind the
 * jobs already handed to a queue.
 */
#include "publishing/ErpConnection.h"

#include "core/ErpConnectParams.h"
#include "platform/db/DbConnection.h"

#include <algorithm>

ErpConnection::ErpConnection(QObject *owner) : QObject(owner), FStatementLimit(ErpStatementLimitSeconds)
{
    setObjectName(QStringLiteral("erpConnection"));
}

ErpConnection::~ErpConnection()
{
    // The workers close their connections after what they were handed and are waited for, all at once.
    for (DatabaseWorker *worker : {FTest.get(), FCommon.get()}) {
        if (worker)
            worker->finish();
    }
    FTest.reset();
    FCommon.reset();
    FRetired.clear();
}

DatabaseWorker *ErpConnection::CommonWorker()
{
    if (!FCommon)
        FCommon = std::make_unique<DatabaseWorker>();
    return FCommon.get();
}

DatabaseWorker *ErpConnection::CommonWorkerForConnect()
{
    // A busy worker is not waited for: the new connect gets a fresh worker and the old one
    // finishes on its own.
    if (FCommon && FCommon->busy())
        Retire(std::move(FCommon));
    return CommonWorker();
}

DatabaseWorker *ErpConnection::TestWorker()
{
    if (FTest && FTest->busy())
        Retire(std::move(FTest));
    if (!FTest)
        FTest = std::make_unique<DatabaseWorker>();
    return FTest.get();
}

bool ErpConnection::Busy() const
{
    if ((FCommon && FCommon->busy()) || (FTest && FTest->busy()))
        return true;
    return std::any_of(FRetired.begin(), FRetired.end(), [](const auto &worker) { return worker->busy(); });
}

void ErpConnection::Retire(std::unique_ptr<DatabaseWorker> worker)
{
    DatabaseWorker *retired = worker.get();
    connect(retired, &DatabaseWorker::finished, this, [this, retired] {
        // Found by address; a worker no longer in the list is left alone.
        for (auto it = FRetired.begin(); it != FRetired.end(); ++it) {
            if (it->get() == retired) {
                // Not deleted inside its own signal.
                it->release()->deleteLater();
                FRetired.erase(it);
                return;
            }
        }
    });
    retired->finish();
    FRetired.push_back(std::move(worker));
}

bool ErpConnection::OpenQuietly(DbConnection &connection, const QStringList &params, int statementLimit)
{
    // Any exception, of any type, gives false after closing the half-open connection, so the
    // waiting dialog gets a plain yes or no.
    try {
        OpenErpConnection(connection, params, statementLimit);
        return true;
    } catch (...) {
        connection.Close();
        return false;
    }
}

void ErpConnection::PostClose(DatabaseJobQueue &jobs)
{
    // Posted as a job, so the close runs on the worker's thread after the jobs already queued
    // there.
    jobs.post([](DbConnection &connection) { connection.Close(); });
}
