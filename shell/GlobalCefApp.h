#pragma once

#include "platform/cef/CefApplication.h"

// The program's one browser runtime object. CreateGlobalCEFApp is called before the QApplication exists
// (it prepares what the runtime reads at its start); the program body then makes the QApplication and asks
// GlobalCEFApp->StartMainProcess(), which registers the page-script extension "jsextension".
extern TCefApplication *GlobalCEFApp;

void CreateGlobalCEFApp();
// Clears GlobalCEFApp first, then frees the object; does nothing when there is none.
void FreeGlobalCEFApp();
