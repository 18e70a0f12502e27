/*
 * Keeps the shared worker, the test worker and a list of retired workers, each made on demand by
 * its accessor. When a connect or a test asks for a worker that is still busy, the busy one is
 * moved to the retired list so the new request does not wait behind it. A retired worker is told
 * to finish and is deleted later, once its finished signal arrives. The static helpers open a
 * worker's connection, or queue its close, from inside a job.
 */
#include "publishing/ErpConnection.h"

#include "core/ErpConnectParams.h"
#include "platform/db/DbConnection.h"

#include <algorithm>

ErpConnection::ErpConnection(QObject *owner) : QObject(owner), m_statementLimit(ErpStatementLimitSeconds)
{
    setObjectName(QStringLiteral("erpConnection"));
}

ErpConnection::~ErpConnection()
{
    // The workers close their connections after what they were handed; nobody waits for them here.
    DatabaseWorker::release(std::move(m_test));
    DatabaseWorker::release(std::move(m_common));
    for (auto &worker : m_retired)
        DatabaseWorker::release(std::move(worker));
    m_retired.clear();
}

DatabaseWorker *ErpConnection::commonWorker()
{
    if (!m_common)
        m_common = std::make_unique<DatabaseWorker>();
    return m_common.get();
}

DatabaseWorker *ErpConnection::commonWorkerForConnect()
{
    // After the move m_common is empty, so commonWorker makes a fresh worker for the connect.
    if (m_common && m_common->busy())
        retire(std::move(m_common));
    return commonWorker();
}

DatabaseWorker *ErpConnection::testWorker()
{
    if (m_test && m_test->busy())
        retire(std::move(m_test));
    if (!m_test)
        m_test = std::make_unique<DatabaseWorker>();
    return m_test.get();
}

bool ErpConnection::busy() const
{
    if ((m_common && m_common->busy()) || (m_test && m_test->busy()))
        return true;
    return std::any_of(m_retired.begin(), m_retired.end(), [](const auto &worker) { return worker->busy(); });
}

void ErpConnection::retire(std::unique_ptr<DatabaseWorker> worker)
{
    DatabaseWorker *retired = worker.get();
    // The lambda finds the worker by its raw pointer, because the unique_ptr itself is moved into
    // m_retired below.
    connect(retired, &DatabaseWorker::finished, this, [this, retired] {
        for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
            if (it->get() == retired) {
                // Not deleted inside its own signal.
                it->release()->deleteLater();
                m_retired.erase(it);
                return;
            }
        }
    });
    // The connection is made before finish is called, so a finished signal sent from then on
    // reaches the lambda.
    retired->finish();
    m_retired.push_back(std::move(worker));
}

bool ErpConnection::openQuietly(DbConnection &connection, const DbConnectionSettings &settings, int statementLimit)
{
    if (openErpConnection(connection, settings, statementLimit).goesOn())
        return true;
    // A failed open is closed, so the caller gets false with no half-open connection left behind.
    connection.close();
    return false;
}

void ErpConnection::postClose(DatabaseJobQueue &jobs)
{
    // Posted as a job, the close runs after every job queued before it on that worker.
    jobs.post([](DbConnection &connection) { connection.close(); });
}
