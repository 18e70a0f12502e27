#include "shell/uAppStart.h"

// Until the main window and the data module exist, a successful login creates nothing and the program
// ends after the login, as when the login is cancelled.

bool CreateMainWindowAndDataModule()
{
    return false;
}

void FreeMainWindowAndDataModule() {}
