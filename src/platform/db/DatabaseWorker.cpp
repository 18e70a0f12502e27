#include "platform/db/DatabaseWorker.h"

#include "platform/base/ThreadLeftovers.h"
#include "platform/db/DbConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

// Lives on the worker's thread, where the jobs queued to it run on its connection.
struct DatabaseJobQueue::Executor : QObject {
    // Made on the first job and freed as the thread ends, both on the worker's thread.
    std::unique_ptr<DbConnection> connection;

    DbConnection &current()
    {
        if (!connection)
            connection = std::make_unique<DbConnection>();
        return *connection;
    }
};

void DatabaseJobQueue::run(Job job, QObject *context, Answer answer)
{
    auto pending = std::make_shared<Answer>(std::move(answer));
    const bool withContext = context != nullptr;
    QPointer<QObject> guard(context);
    Job wrapped = [queue = shared_from_this(), job = std::move(job), pending, guard,
                   withContext](DbConnection &connection) mutable {
        std::exception_ptr error;
        try {
            job(connection);
        } catch (...) {
            error = std::current_exception();
        }
        queue->jobDone(connection.connected(), error, std::move(pending), std::move(guard), withContext);
    };
    if (push(std::move(wrapped)))
        return;
    // Refused: the answer still comes as a call, never inside this one.
    const auto refused = [pending] {
        (*pending)(Outcome::defaultError(QStringLiteral("The database connection has been closed")), nullptr);
    };
    QObject *target = context ? context : QCoreApplication::instance();
    QMetaObject::invokeMethod(target, refused, Qt::QueuedConnection);
}

void DatabaseJobQueue::post(Job job)
{
    push([queue = shared_from_this(), job = std::move(job)](DbConnection &connection) {
        try {
            job(connection);
        } catch (...) {
        }
        queue->jobDone(connection.connected(), {}, {}, {}, false);
    });
}

bool DatabaseJobQueue::push(Job job)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Decided under the lock the worker's end takes too: a job is either run or refused, never left behind.
    if (m_ended || !m_executor)
        return false;
    ++m_pending;
    Executor *executor = m_executor;
    QMetaObject::invokeMethod(
        executor, [executor, job = std::move(job)] { job(executor->current()); }, Qt::QueuedConnection);
    return true;
}

void DatabaseJobQueue::jobDone(bool connected, std::exception_ptr error, std::shared_ptr<Answer> answer,
                               QPointer<QObject> context, bool withContext)
{
    std::lock_guard<std::mutex> lock(m_lock);
    --m_pending;
    m_connected = connected;
    if (!answer || !m_answers)
        return;
    // Taken on the thread that made the worker, which alone reads the context's pointer.
    QMetaObject::invokeMethod(
        m_answers,
        [answer = std::move(answer), context = std::move(context), withContext, error] {
            if (!withContext || context)
                (*answer)(Outcome::goOn(), error);
        },
        Qt::QueuedConnection);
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

void DatabaseJobQueue::attach(Executor *executor, QObject *answers)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_executor = executor;
    m_answers = answers;
}

void DatabaseJobQueue::finish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_ended)
        return;
    m_ended = true;
    // Queued after every job handed so far, so those run first.
    QMetaObject::invokeMethod(
        m_executor, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
}

void DatabaseJobQueue::ended()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_executor = nullptr;
    m_connected = false;
}

DatabaseWorker::DatabaseWorker(QObject *owner)
    : QObject(owner), m_jobs(std::make_shared<DatabaseJobQueue>()), m_thread(std::make_unique<QThread>()),
      m_executor(std::make_unique<DatabaseJobQueue::Executor>())
{
    m_thread->setObjectName(QStringLiteral("DatabaseWorker"));
    m_executor->moveToThread(m_thread.get());
    m_jobs->attach(m_executor.get(), this);
    // Sent on the ending thread itself, so the connection closes and goes where it was made.
    connect(
        m_thread.get(), &QThread::finished, m_executor.get(),
        [executor = m_executor.get(), jobs = m_jobs] {
            if (executor->connection)
                executor->connection->close();
            executor->connection.reset();
            jobs->ended();
        },
        Qt::DirectConnection);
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
