#pragma once

#include <QString>

// The program's executables: starting one, its name on this platform, and making a saved file one.

// Starts the program detached, with parameters split into arguments at blanks; false when it cannot be
// started. It starts in the caller's current folder.
bool startProgram(const QString &file, const QString &parameters);

// The platform's name of the executable built as baseName ("VantrelTool" gives "VantrelTool" here, where
// executables carry no extension); used for local files, download names and process names alike.
QString executableName(const QString &baseName);

// Gives a file saved as a program the executable bits, so it can be started.
bool markExecutable(const QString &path);
