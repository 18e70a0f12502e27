#pragma once

#include "platform/base/Outcome.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The version routines that the main program and the updater both carry.

// The file version of an executable as four dotted numbers; empty when the file is missing or has none.
QString getExeFileVersion(const QString &fileName);
// 1 when a is the greater version, -1 when it is smaller, 0 when equal (part by part, numerically).
int compareVersion(const QString &a, const QString &b);
// Posts an empty form: the reply body, or the default error whose text says why the request failed. A
// cancelled() that answers true ends the request (see httpGet).
Result<QByteArray> postRequest(const QString &url, const std::function<bool()> &cancelled = {});
