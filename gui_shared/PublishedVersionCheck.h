#pragma once

#include <QString>

// The check of a published version against a local executable, shared by the main program and the updater.
// It posts to url, shows every failure as a warning box captioned "提示" (the hourglass shows while it runs and
// is gone before any message) and answers true only when the published version is newer than localFile's.
// When nothing is published ("data"."result" other than "1") it shows notPublishedText, or nothing when that
// is empty.
bool CheckPublishedVersion(const QString &url, const QString &localFile, const QString &notPublishedText = {});
