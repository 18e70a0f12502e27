#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;
class DbConnection;

// The jobs handed to one DatabaseWorker. Whoever waits for a job holds this queue, not the worker, so a
// wait stays sound however the worker and the waiter part.
class DatabaseJobQueue
{
  public:
    using Job = std::function<void(DbConnection &connection)>;
    using CancelCheck = std::function<bool()>;

    // Runs job on the worker's thread after every job handed before it and returns its value, or raises
    // again the exception it ended with. Waits on the calling thread, so it is called from a thread that may
    // wait (a background task's), never from the GUI thread of a window that must stay alive. When
    // cancelled() turns true first, ends with abortSilently(): the job still runs on the worker and its value is
    // dropped. A worker that has ended refuses the job with Exception.
    template <typename Result> Result call(std::function<Result(DbConnection &)> job, const CancelCheck &cancelled = {})
    {
        auto result = std::make_shared<std::optional<Result>>();
        run([result, job = std::move(job)](DbConnection &connection) { result->emplace(job(connection)); }, cancelled);
        return std::move(**result);
    }
    void run(Job job, const CancelCheck &cancelled = {});

    // Hands job to the worker without waiting; an exception it ends with is dropped. A worker that has ended
    // drops the job.
    void post(Job job);

    // A job has been handed and has not run to its end yet.
    bool busy() const;
    // Whether the connection was open when the last job ended (the worker's own view, safe to ask anywhere).
    bool connected() const;

  private:
    friend class DatabaseWorker;
    // A job and what tells its waiter it is over (none for a posted job).
    struct Entry {
        Job job;
        std::function<void()> released;
    };
    // False when the worker has ended and takes no more jobs.
    bool push(Entry entry);
    // The next job, waiting for one; none once the queue is finishing and empty.
    std::optional<Entry> next();
    // Notes the state the job left, and only then releases its waiter: one that asks right after its answer
    // reads that state, not the one from before the job.
    void jobDone(const Entry &entry, bool connected);
    void finish();
    void ended();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Entry> m_jobs;
    int m_pending = 0;
    bool m_finishing = false;
    bool m_ended = false;
    bool m_connected = false;
};

// One database connection on a thread of its own. Qt SQL lets a connection be used only by the thread that
// opened it, so the connection is made, opened, used, closed and freed on the worker and nowhere else; other
// threads hand it jobs, which run one after the other in the order they were handed. A statement that never
// comes back holds the worker only as long as the connection's statement limit (DbConnection::QueryTimeout,
// set by the job that opens it).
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
};
