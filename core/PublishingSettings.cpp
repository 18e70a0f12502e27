/*
 * Keeps the publishing period index under the UserConfig section of Config.ini, through the shared
 * config read and write helpers.
 */
#include "core/PublishingSettings.h"

#include "core/ProgramSettings.h"

namespace
{
const QString Section = QStringLiteral("UserConfig");
const QString PeriodIndexKey = QStringLiteral("IntervalPeriodIndex");
} // namespace

PublishingSettings readPublishingSettings()
{
    PublishingSettings settings;
    // The struct's own default is passed back whenever the key is missing or its text is not a
    // base-10 integer.
    settings.periodIndex = ReadConfigInteger(Section, PeriodIndexKey, settings.periodIndex);
    return settings;
}

bool writePublishingSettings(const PublishingSettings &settings)
{
    return WriteConfigInteger(Section, PeriodIndexKey, settings.periodIndex);
}
