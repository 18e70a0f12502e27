#pragma once

#include <functional>

class QThread;

// Threads whose owner has stopped waiting for them: a window closed while its request ran, a publishing
// thread stopped at the end of the session, a database worker left in a statement. The owner asks the work
// to stop and hands the thread over here, on the GUI thread; nothing of the work reaches the owner again.
// Once the thread has ended, release runs on the GUI thread (it frees the thread object and whatever went
// with it). The end of the program waits for the threads still running, when the application object goes:
// every window has gone by then, and each thread was asked to stop, so that wait is short, or at most as long
// as one statement's limit. Without an application object the thread is waited for at once.
void releaseWhenEnded(QThread *thread, std::function<void()> release);

// Waits for every thread handed over and runs its release; the application's end does it by itself.
void endLeftoverThreads();
// How many threads handed over have not been released yet.
int leftoverThreadCount();
