#pragma once

#include "platform/base/Outcome.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// The check of a published version against a local executable, shared by the main program and the updater.
// It posts to url off the GUI thread while window waits for it (see runWhileBusy), shows every failure as a
// warning box captioned "提示", and answers true only when the published version is newer than localFile's.
// When nothing is published ("data"."result" other than "1") it shows notPublishedText, or nothing when that
// is empty. then gets the answer on the GUI thread, after any message; closing the window cancels the request
// and then never runs.
void checkPublishedVersionWhileBusy(QWidget *window, const QString &url, const QString &localFile,
                                    const QString &notPublishedText, std::function<void(bool newer)> then);

// The two halves of the check. The request runs on any thread and touches no widget; the judgement of its
// reply shows the messages and reads the local version, on the GUI thread.
// The reply's body, or the failure of the request: its reason is not shown.
Result<QByteArray> requestPublishedVersion(const QString &url, const std::function<bool()> &cancelled = {});
bool judgePublishedVersion(const Result<QByteArray> &reply, const QString &localFile, const QString &notPublishedText);
