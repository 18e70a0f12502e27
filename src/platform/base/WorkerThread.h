#pragma once

#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

// A worker thread in the class-library style: created suspended, started once, asked to stop through
// Terminate (the worker checks Terminated where it can stop), awaited with waitFor. Deleting a thread that
// still runs terminates it and waits first; deleting one that never started does not wait.
// Execute belongs to the derived class, so a derived class whose object may be deleted while it runs calls
// terminateAndWait in its own destructor: by the time ~WorkerThread runs, the derived part is already gone.
class WorkerThread
{
  public:
    WorkerThread();
    virtual ~WorkerThread();

    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Starts Execute on the thread; a second call does nothing. A derived thread that must do some work on
    // its own thread before it is started (open a connection there) may start early and hold Execute back
    // until Start is called.
    virtual void start();
    void resume() { start(); }

    void terminate() { m_terminated = true; }
    bool terminated() const { return m_terminated; }

    // Blocks until Execute has returned (at once when the thread never started); returns ReturnValue.
    int waitFor();
    bool hasStarted() const { return m_started; }
    bool hasFinished() const;

    // With FreeOnTerminate set before Start, the object deletes itself on the GUI thread once Execute ends;
    // nobody may touch it afterwards.
    bool freeOnTerminate = false;
    int returnValue = 0;

    // The exception that ended Execute, if any (Execute's errors never leave the thread).
    std::exception_ptr fatalException() const { return m_fatalException; }

    // Runs method on the GUI thread and waits for it; its exception is raised again in the caller.
    static void synchronize(const std::function<void()> &method);

    // For an owner that stops waiting for the thread (on the GUI thread): asks it to stop and lets it end on
    // its own; it is freed on the GUI thread once Execute has returned, at once when it never started or has
    // ended (platform/base/ThreadLeftovers.h), and afterwards runs right after. Nobody may touch it after this
    // call.
    static void release(std::unique_ptr<WorkerThread> thread, std::function<void()> afterwards = {});

  protected:
    virtual void doWork() = 0;
    void terminateAndWait()
    {
        terminate();
        waitFor();
    }

  private:
    void run();

    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_terminated{false};
    std::atomic_bool m_started{false};
    std::exception_ptr m_fatalException;
};
