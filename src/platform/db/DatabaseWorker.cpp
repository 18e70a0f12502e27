#include "platform/db/DatabaseWorker.h"

#include "platform/base/Abort.h"
#include "platform/base/ThreadLeftovers.h"
#include "platform/db/DbConnection.h"

#include <QThread>

#include <chrono>

namespace
{
// How often a waiter looks whether it still wants the answer.
constexpr std::chrono::milliseconds CancelPoll{100};
} // namespace

bool DatabaseJobQueue::push(Entry entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_ended)
        return false;
    m_jobs.push_back(std::move(entry));
    ++m_pending;
    m_changed.notify_all();
    return true;
}

void DatabaseJobQueue::run(Job job, const CancelCheck &cancelled)
{
    // Shared with the job, which may outlive a waiter that gave up.
    struct Outcome {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    Entry entry;
    entry.job = [outcome, job = std::move(job)](DbConnection &connection) {
        try {
            job(connection);
        } catch (...) {
            std::lock_guard<std::mutex> lock(outcome->lock);
            outcome->error = std::current_exception();
        }
    };
    entry.released = [outcome] {
        std::lock_guard<std::mutex> lock(outcome->lock);
        outcome->done = true;
        outcome->changed.notify_all();
    };
    const bool taken = push(std::move(entry));
    if (!taken)
        throw Exception(QStringLiteral("The database connection has been closed"));

    std::unique_lock<std::mutex> lock(outcome->lock);
    while (!outcome->done) {
        if (cancelled && cancelled())
            abortSilently();
        outcome->changed.wait_for(lock, CancelPoll);
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
}

void DatabaseJobQueue::post(Job job)
{
    // The worker drops what the job ends with.
    push({std::move(job), {}});
}

bool DatabaseJobQueue::busy() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pending > 0;
}

bool DatabaseJobQueue::connected() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_connected;
}

std::optional<DatabaseJobQueue::Entry> DatabaseJobQueue::next()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return !m_jobs.empty() || m_finishing; });
    if (m_jobs.empty()) {
        // Decided under the same lock as a push: a job is either run or refused, never left waiting.
        m_ended = true;
        return std::nullopt;
    }
    Entry entry = std::move(m_jobs.front());
    m_jobs.pop_front();
    return entry;
}

void DatabaseJobQueue::jobDone(const Entry &entry, bool connected)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        --m_pending;
        m_connected = connected;
    }
    if (entry.released)
        entry.released();
}

void DatabaseJobQueue::finish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_finishing = true;
    m_changed.notify_all();
}

void DatabaseJobQueue::ended()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_connected = false;
}

DatabaseWorker::DatabaseWorker(QObject *owner) : QObject(owner), m_jobs(std::make_shared<DatabaseJobQueue>())
{
    m_thread.reset(QThread::create([jobs = m_jobs] {
        {
            // Made and freed here: the connection never leaves this thread.
            DbConnection connection;
            while (std::optional<DatabaseJobQueue::Entry> entry = jobs->next()) {
                try {
                    entry->job(connection);
                } catch (...) {
                }
                jobs->jobDone(*entry, connection.connected());
            }
            connection.close();
        }
        jobs->ended();
    }));
    m_thread->setObjectName(QStringLiteral("DatabaseWorker"));
    // Emitted on the worker's thread, received on this object's.
    connect(m_thread.get(), &QThread::finished, this, &DatabaseWorker::finished);
    m_thread->start();
}

DatabaseWorker::~DatabaseWorker()
{
    finish();
    m_thread->wait();
}

void DatabaseWorker::finish()
{
    m_jobs->finish();
}

void DatabaseWorker::release(std::unique_ptr<DatabaseWorker> worker)
{
    if (!worker)
        return;
    worker->finish();
    QThread *thread = worker->m_thread.get();
    releaseWhenEnded(thread, [worker = worker.release()] { delete worker; });
}
