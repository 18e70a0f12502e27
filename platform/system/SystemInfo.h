#pragma once

#include <QString>

// The computer's name; empty when it cannot be had.
QString GetComputerNameW();
// The name of the user running the program; empty when it cannot be had.
QString GetUserNameW();

// The user's folder for settings: $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
QString XdgConfigHome();
