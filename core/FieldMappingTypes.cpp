/*
 * Finds mapping targets by name and reads a FieldConfig's target values from the Config.ini
 * section of its source kind.
 */
#include "core/FieldMappingTypes.h"

#include "core/ErpProfiles.h"
#include "core/ProgramSettings.h"

// Returns -1 when no target has the name.
int FieldTargetIndex(QStringView name)
{
    for (int i = 0; i < int(FieldTargets.size()); ++i)
        if (FieldTargets[i].Name == name)
            return i;
    return -1;
}

FieldConfig ReadFieldConfig(const QString &softType, const QString &softVersion, const QString &partNoDefault)
{
    FieldConfig config;
    config.SoftType = softType;
    config.SoftVersion = softVersion;
    const QString section = ErpSettingsSection(softType);
    // Target 0 is read with partNoDefault as its default value, and every other target with an
    // empty one.
    for (int i = 0; i < int(FieldTargets.size()); ++i)
        FieldValue(config, i) =
            ReadConfigString(section, FieldTargets[i].SettingsKey.toString(), i == 0 ? partNoDefault : QString());
    return config;
}
