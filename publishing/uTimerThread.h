#pragma once

#include "platform/vcl/Thread.h"

#include <QThread>

// The automatic publishing thread. Until its cycles exist it only idles until it is told to stop, which is
// all the main window relies on: Terminate, WaitFor, delete.
class TTimerThread : public TThread
{
  public:
    ~TTimerThread() override { TerminateAndWait(); }

  protected:
    void Execute() override
    {
        while (!Terminated())
            QThread::msleep(20);
    }
};
