#pragma once

#include <QString>

// Start with the desktop session: an XDG autostart entry "<name>.desktop" in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart when unset) that starts the program at programPath. Both return false on failure;
// removing an entry that does not exist succeeds.
bool writeAutoStartEntry(const QString &name, const QString &programPath);
bool removeAutoStartEntry(const QString &name);

// The folder holding the entries.
QString autoStartFolder();
