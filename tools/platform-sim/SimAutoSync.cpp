// The platform's automatic publishing endpoint: it takes every batch. The program never reads the answer,
// so a plain successful envelope is enough for the demo.
#include "tools/platform-sim/SimDefaults.h"

void AddAutoSyncReplies(SimDefaults &defaults)
{
    defaults.Exact.insert(QStringLiteral("uploadtool/parts/autoSyncPartStockByTool"),
                          [](const SimRequest &) { return JsonReply(R"({"success":true,"msg":"","data":""})"); });
}
