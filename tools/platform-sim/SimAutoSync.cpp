// The platform's automatic publishing endpoint: it takes every batch. The program never reads the answer,
// so a plain successful envelope is enough for the demo.
#include "tools/platform-sim/SimDefaults.h"

void addAutoSyncReplies(SimDefaults &defaults)
{
    defaults.exact.insert(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool"),
                          [](const SimRequest &) { return jsonReply(R"({"success":true,"msg":"","data":""})"); });
}
