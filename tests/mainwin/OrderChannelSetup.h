#pragma once

#include "core/ProgramSettings.h"
#include "tools/platform-sim/OrderChannel.h"

#include <QTemporaryDir>

// Starts channel and points the program at it (the platform's host is 127.0.0.1, where no page is served),
// and gives the program its own folder. False when the channel cannot listen.
inline bool useOrderChannel(OrderChannelSim &channel, const QTemporaryDir &programFolder)
{
    if (!channel.start())
        return false;
    qputenv("VANTREL_PLATFORM_URL", "https://127.0.0.1:9");
    qputenv("VANTREL_NOTICE_PORT", QByteArray::number(channel.port()));
    overrideProgramFolder(programFolder.path());
    return true;
}
