#pragma once

#include "platform/webengine/BrowserEngine.h"

#include <memory>

// The program's browser runtime object, set up for this program's folder and page scripts. It is made
// before the QApplication exists (it prepares what the runtime reads at its start); its owner then makes the
// QApplication and asks start(), which registers the page-script extension "jsextension".
std::unique_ptr<BrowserEngine> createBrowserRuntime();
