#pragma once

#include <string>

// Once the reader holds the workbook in memory, everything it still does is parsing bytes from outside,
// so it gives up what a parser has no use for: no network, no other program, no child process, no file
// opened for writing, no writing except its answer (standard output) and standard error. Read-only opens
// stay, for the in-memory copy of the workbook and the character-set modules the library loads on demand.

// Installs the filter for the rest of the process's life; false when the system refuses it.
bool dropRights();

// Tries each call the filter forbids, and says for each whether it was refused ("socket:refused ..."), and
// whether the system reports the filter on ("filter:on").
// spareFd is a descriptor other than the answer's, opened before the filter; writePath a file to create.
std::string tryForbiddenCalls(int spareFd, const char *writePath);
