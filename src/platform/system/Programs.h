#pragma once

#include <QString>

// The program's executables: starting one, and making a saved file one. Executables carry no extension here, so
// a program's file, download and process names are all its bare name ("VantrelTool").

// Starts the program detached, with parameters split into arguments at blanks; false when it cannot be
// started. It starts in the caller's current folder.
bool startProgram(const QString &file, const QString &parameters);

// Gives a file saved as a program the executable bits, so it can be started.
bool markExecutable(const QString &path);
