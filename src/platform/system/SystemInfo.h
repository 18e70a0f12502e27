#pragma once

#include <QString>

// The computer's name; empty when it cannot be had.
QString getComputerNameW();
// The name of the user running the program; empty when it cannot be had.
QString getUserNameW();

// The user's folder for settings: $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
QString xdgConfigHome();
