/*
 * Looks up field targets by name, maps a soft type to its settings section, and reads a field
 * configuration for a soft type and version from that section.
 */
#include "publishing/uPublicStruct.h"

#include "shell/uPublicFunction.h"

int FieldTargetIndex(QStringView name)
{
    // Linear scan that returns -1 when no target has the name.
    for (int i = 0; i < int(FieldTargets.size()); ++i)
        if (FieldTargets[i].Name == name)
            return i;
    return -1;
}

QString SoftTypeSection(const QString &softType)
{
    if (softType == u"0")
        return QStringLiteral("MSSQL_Pool_Local_Wexel");
    if (softType == u"1")
        return QStringLiteral("MSSQL_Pool_Local_Bossed");
    if (softType == u"2")
        return QStringLiteral("MSSQL_Pool_Local_SiHui");
    return {};
}

TFieldConfig ReadFieldConfig(const QString &softType, const QString &softVersion, const QString &partNoDefault)
{
    TFieldConfig config;
    config.SoftType = softType;
    config.SoftVersion = softVersion;
    const QString section = SoftTypeSection(softType);
    for (int i = 0; i < int(FieldTargets.size()); ++i)
        FieldValue(config, i) =
            ReadConfigString(section, FieldTargets[i].SettingsKey.toString(), i == 0 ? partNoDefault : QString());
    return config;
}
