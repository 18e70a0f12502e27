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
    settings.periodIndex = readConfigInteger(Section, PeriodIndexKey, settings.periodIndex);
    return settings;
}

bool writePublishingSettings(const PublishingSettings &settings)
{
    return writeConfigInteger(Section, PeriodIndexKey, settings.periodIndex);
}
