#pragma once

#include <QString>

// The name of the account the program runs as; empty when it cannot be had.
QString processUserName();

// The user's folder for settings: $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
QString xdgConfigHome();
