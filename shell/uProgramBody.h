#pragma once

// The program body of VantrelTool, from unit start-up to unit shutdown; main() only calls it.
// When a QApplication already exists (tests), the body uses it instead of creating its own.
// Returns the process's exit code.
int RunVantrelTool(int argc, char **argv);

// Tells the application to end, as the early ends of the program do (a refused certification, a newer
// main program, a failed updater download, "退出"): the message loop is left (or never entered), and the
// login form closes without a login once it gets control back.
void TerminateApplication();
// True once TerminateApplication has been called in this run of the program body.
bool ApplicationTerminated();
// Starts a new run un-terminated; the body calls it first (tests that drive the login call it too).
void ResetApplicationTerminated();
