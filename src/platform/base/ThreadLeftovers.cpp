#include "platform/base/ThreadLeftovers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <vector>

namespace
{
struct Leftover {
    quint64 id; // a freed thread's address may come again; the number does not
    QThread *thread;
    std::function<void()> release;
};

// Lives on the GUI thread as long as the application does; its entries are touched there only.
class Leftovers : public QObject
{
  public:
    std::vector<Leftover> entries;
    quint64 lastId = 0;

    void take(quint64 id)
    {
        const auto it = std::find_if(entries.begin(), entries.end(), [id](const auto &e) { return e.id == id; });
        if (it == entries.end())
            return;
        Leftover entry = std::move(*it);
        entries.erase(it);
        // Finished has been sent, so the thread is on its very last steps.
        entry.thread->wait();
        if (entry.release)
            entry.release();
    }
};

QPointer<Leftovers> leftoversObject;

void endAtApplicationEnd()
{
    endLeftoverThreads();
    delete leftoversObject.data();
}

Leftovers *leftovers()
{
    if (!leftoversObject) {
        leftoversObject = new Leftovers;
        // Called as the application object goes, before it takes anything else down.
        qAddPostRoutine(endAtApplicationEnd);
    }
    return leftoversObject;
}
} // namespace

void releaseWhenEnded(QThread *thread, std::function<void()> release)
{
    if (!QCoreApplication::instance() || thread->isFinished()) {
        thread->wait();
        if (release)
            release();
        return;
    }
    Leftovers *held = leftovers();
    const quint64 id = ++held->lastId;
    held->entries.push_back({id, thread, std::move(release)});
    // Sent on the ending thread, taken on the GUI thread.
    QObject::connect(
        thread, &QThread::finished, held, [held, id] { held->take(id); }, Qt::QueuedConnection);
    // It may have ended before the connection was made.
    if (thread->isFinished())
        QMetaObject::invokeMethod(
            held, [held, id] { held->take(id); }, Qt::QueuedConnection);
}

void endLeftoverThreads()
{
    Leftovers *held = leftoversObject;
    if (!held)
        return;
    while (!held->entries.empty())
        held->take(held->entries.front().id);
}

int leftoverThreadCount()
{
    return leftoversObject ? int(leftoversObject->entries.size()) : 0;
}
