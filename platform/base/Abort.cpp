#include "platform/base/Abort.h"

// RunHandler and ShowDefaultError show a message box, so they live with the dialogs (RunHandler.cpp); what
// is here runs without widgets.
void Abort()
{
    throw SilentAbort();
}
