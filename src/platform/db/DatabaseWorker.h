#pragma once

#include "platform/base/Outcome.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class DbConnection;

// The jobs handed to one DatabaseWorker. Whoever hands a job holds this queue, not the worker, so a job handed
// after the worker has ended is refused soundly however the two part.
class DatabaseJobQueue : public std::enable_shared_from_this<DatabaseJobQueue>
{
  public:
    using Job = std::function<void(DbConnection &connection)>;
    // What follows a job: whether it ran (goes on) or was refused (the default error "The database connection
    // has been closed"), and the exception that escaped it, the unexpected, or none.
    using Answer = std::function<void(const Outcome &ran, std::exception_ptr unexpected)>;

    // Runs job on the worker's thread after every job handed before it; nothing waits for it. Then answer
    // runs on the thread that made the worker, while context (when given) still exists: a context that goes
    // first drops the answer, and the job runs on to its end on the worker all the same. A worker that has
    // ended refuses the job: answer then gets the refusal, also on that thread, and never at once. Called on
    // the thread that made the worker.
    void run(Job job, QObject *context, Answer answer);

    // Hands job to the worker without an answer; an exception it ends with is dropped. A worker that has
    // ended drops the job.
    void post(Job job);

    // A job has been handed and has not run to its end yet.
    bool busy() const;
    // Whether the connection was open when the last job ended (the worker's own view, safe to ask anywhere);
    // an answer reads the state its job left.
    bool connected() const;

    struct Executor;

  private:
    friend class DatabaseWorker;
    // Queues job to the worker's thread and counts it until it has run; false when the worker has ended.
    bool push(Job job);
    // On the worker's thread: notes the state the job left, and only then sends its answer, so an answer that
    // asks reads that state, not the one from before the job.
    void jobDone(bool connected, std::exception_ptr error, std::shared_ptr<Answer> answer, QPointer<QObject> context,
                 bool withContext);
    void attach(Executor *executor, QObject *answers);
    void finish();
    void ended();

    mutable std::mutex m_lock;
    Executor *m_executor = nullptr; // on the worker's thread, while it takes jobs
    QObject *m_answers = nullptr;   // the worker object, on the thread that made it
    int m_pending = 0;
    bool m_ended = false;
    bool m_connected = false;
};

// One database connection on a thread of its own. Qt SQL lets a connection be used only by the thread that
// opened it, so the connection is made, opened, used, closed and freed on the worker and nowhere else; other
// code hands it jobs by queued calls, which run one after the other in the order they were handed, and each
// answer comes back as a call on the thread that made the worker. A statement that never comes back holds
// the worker only as long as the connection's statement limit (DbConnection::QueryTimeout, set by the job
// that opens it).
class DatabaseWorker : public QObject
{
    Q_OBJECT

  public:
    explicit DatabaseWorker(QObject *owner = nullptr);
    // Lets the jobs handed so far run, closes the connection and waits for the thread to end.
    ~DatabaseWorker() override;

    std::shared_ptr<DatabaseJobQueue> jobs() const { return m_jobs; }
    bool busy() const { return m_jobs->busy(); }
    bool connected() const { return m_jobs->connected(); }

    // Takes no more jobs: the connection closes after the last one handed, the thread ends, and finished()
    // follows on the worker object's thread. Does not wait.
    void finish();

    // For an owner that stops waiting for the worker (on the GUI thread): finishes it and frees it there once
    // its thread has ended (platform/base/ThreadLeftovers.h). Nobody may touch it after this call.
    static void release(std::unique_ptr<DatabaseWorker> worker);

  signals:
    void finished();

  private:
    std::shared_ptr<DatabaseJobQueue> m_jobs;
    std::unique_ptr<QThread> m_thread;
    // Freed here once the thread has ended (its connection is gone by then).
    std::unique_ptr<DatabaseJobQueue::Executor> m_executor;
};
