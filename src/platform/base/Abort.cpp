#include "platform/base/Abort.h"

// runHandler and showDefaultError show a message box, so they live with the dialogs
// (platform/widgets/RunHandler.h); what is here runs without widgets.
void abortSilently()
{
    throw SilentAbort();
}
