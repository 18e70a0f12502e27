#pragma once

#include "platform/base/Outcome.h"

#include <QString>

#include <functional>

class QWidget;
class ProgramBody;

// The start-up check of the published versions of the updater and of the main program, shown by the login
// form. Its requests run off the GUI thread while the form waits for them (disabled, under the hourglass,
// still painting); what follows each request runs back on the GUI thread. Closing the form cancels the
// request under way, and nothing of the check runs after that.

// Whether the platform publishes an updater newer than the local "VantrelToolUpdate"; then gets the answer.
void checkUpdaterVersion(QWidget *window, std::function<void(bool newer)> then);
// Whether the platform publishes a main program newer than the local "VantrelTool"; then gets the answer.
void checkToolVersion(QWidget *window, std::function<void(bool newer)> then);
// Downloads the published updater over the local one; then gets true when it arrived, passed its checks and
// was saved. A file that cannot be saved ends it with the default error box instead, and then never runs.
void downloadUpdater(QWidget *window, std::function<void(bool saved)> then);
// GETs url and saves the body as the updater's executable at path. False, writing nothing, when the GET fails
// or is cancelled, the body is no ELF program for this machine, or md5 (when given) does not match it; the
// default error "无法保存文件“<path>”：<reason>" when the file cannot be saved. Runs on any thread.
Result<bool> downloadToUpdaterExe(const QString &url, const QString &path, const QString &md5 = {},
                                  const std::function<bool()> &cancelled = {});

// What the login form does with the two checks when it is shown: a newer updater is downloaded silently
// (a failed download is reported and the application told to end); a newer main program offers to start
// the updater and then ends the program in either case, without going on. The end goes through program. goOn
// runs when the checks let the login go on; atEnd runs once the checks are over however they ended: after goOn,
// a message, an error or the end, or when form is deleted under a request (then while form's children go).
void checkVersionsAtLogin(QWidget *form, ProgramBody &program, std::function<void()> goOn,
                          std::function<void()> atEnd = {});
