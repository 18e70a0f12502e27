/*
 * Loads and saves a FieldConfig as settings keys in the source's section, walking FieldTargets by
 * index and reaching each field through fieldValue's member pointer, so reading, writing and name
 * lookup share one record order.
 */
#include "core/FieldMappingTypes.h"

#include "core/ErpProfiles.h"
#include "core/ProgramSettings.h"

int fieldTargetIndex(QStringView name)
{
    for (int i = 0; i < int(FieldTargets.size()); ++i)
        if (FieldTargets[i].name == name)
            return i;
    return -1;
}

FieldConfig readFieldConfig(ErpKind kind, const QString &softVersion, const QString &partNoDefault)
{
    FieldConfig config;
    config.kind = kind;
    config.softVersion = softVersion;
    const QString section = erpSettingsSection(kind);
    for (int i = 0; i < int(FieldTargets.size()); ++i)
        fieldValue(config, i) =
            readConfigString(section, FieldTargets[i].settingsKey.toString(), i == 0 ? partNoDefault : QString());
    return config;
}

bool writeFieldConfig(const FieldConfig &config)
{
    // A config with no kind writes to the empty section name.
    const QString section = config.kind ? erpSettingsSection(*config.kind) : QString();
    bool saved = true;
    for (int i = 0; i < int(FieldTargets.size()); ++i)
        saved = writeConfigString(section, FieldTargets[i].settingsKey.toString(), fieldValue(config, i)) && saved;
    return saved;
}
