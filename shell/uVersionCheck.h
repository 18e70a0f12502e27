#pragma once

#include <QString>

class QWidget;
class TProgramBody;

// The start-up check of the published versions of the updater and of the main program. Everything here
// runs on the GUI thread and blocks it; only the login form calls it, while it is being shown.

// True when the platform publishes an updater newer than the local "VantrelToolUpdate".
bool CheckUpdaterVersion();
// True when the platform publishes a main program newer than the local "VantrelTool".
bool CheckToolVersion();
// Downloads the published updater over the local one; true when it arrived, passed its checks and was saved.
bool DownloadUpdater();
// GETs url and saves the body as the updater's executable in the program folder. False, writing nothing,
// when the GET fails, the body is no ELF program for this machine, or md5 (when given) does not match it;
// throws Exception when the file cannot be saved.
bool DownloadToUpdaterExe(const QString &url, const QString &md5 = {});

// What the login form does with the two checks when it is shown: a newer updater is downloaded silently
// (a failed download is reported and the application told to end); a newer main program offers to start
// the updater and then ends the program in either case with Abort(). The end goes through program.
void CheckVersionsAtLogin(QWidget *form, TProgramBody &program);
