/*
 * Loads and saves only the period index of PublishingSettings, under one section and key of
 * Config.ini.
 */
#include "core/PublishingSettings.h"

#include "core/ProgramSettings.h"

namespace
{
const QString Section = QStringLiteral("UserConfig");
const QString PeriodIndexKey = QStringLiteral("IntervalPeriodIndex");
} // namespace

PublishingSettings PublishingSettings::load()
{
    PublishingSettings settings;
    // The struct's own 2 is the fallback, so a missing or non-numeric value keeps it.
    settings.periodIndex = readConfigInteger(Section, PeriodIndexKey, settings.periodIndex);
    return settings;
}

bool PublishingSettings::save() const
{
    return writeConfigInteger(Section, PeriodIndexKey, periodIndex);
}
