#pragma once

// What the program body creates after a successful login. The main window and the data module come with
// the publishing side of the program; the body reaches them only through these two calls, so the body
// and the login stay independent of how the main window is built.

// Creates the main window TFrmVantrelTool as the application's main form and shows it, then the data
// module TDataModule1 (in that order). True when a main window now exists; the body then runs the message
// loop until the application terminates. False: nothing was created and the program ends at once.
bool CreateMainWindowAndDataModule();

// Frees what CreateMainWindowAndDataModule created, after the message loop has ended (the data module
// first, then the main window). Does nothing when nothing was created.
void FreeMainWindowAndDataModule();
