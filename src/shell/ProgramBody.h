#pragma once

#include <memory>

class BrowserEngine;

// The program body of VantrelTool, from unit start-up to unit shutdown: main() makes one and runs it. It owns
// the browser runtime and knows whether the program was told to end; the login, the version check and the
// main window are handed it.
class ProgramBody
{
  public:
    ProgramBody();
    ~ProgramBody();
    ProgramBody(const ProgramBody &) = delete;
    ProgramBody &operator=(const ProgramBody &) = delete;

    // Runs the program once. When a QApplication already exists (tests), the body uses it instead of creating
    // its own. Returns the process's exit code.
    int run(int argc, char **argv);

    // The browser runtime: made at the start of Run (before the application object), freed at its end or
    // earlier by an early end of the program. None outside Run unless made by CreateBrowserRuntime.
    BrowserEngine *browserRuntime() const { return m_browserRuntime.get(); }
    void makeBrowserRuntime();
    // Frees the runtime; does nothing when there is none. Its pages must have gone before.
    void freeBrowserRuntime();

    // Tells the application to end, as the early ends of the program do (a refused certification, a newer
    // main program, a failed updater download, "退出"): the message loop is left (or never entered), and
    // the login form closes without a login once it gets control back.
    void terminate();
    // True once Terminate has been called in this run of the program body.
    bool terminated() const { return m_terminated; }
    // Starts a new run un-terminated; Run calls it first.
    void resetTerminated() { m_terminated = false; }

  private:
    int runMainProcess();

    std::unique_ptr<BrowserEngine> m_browserRuntime;
    bool m_terminated = false;
    bool m_loopRunning = false;
};
