#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The version routines that the main program and the updater both carry.

// The file version of an executable as four dotted numbers; empty when the file is missing or has none.
QString getExeFileVersion(const QString &fileName);
// 1 when a is the greater version, -1 when it is smaller, 0 when equal (part by part, numerically).
int compareVersion(const QString &a, const QString &b);
// Posts an empty form; true with the reply body in response, or false with the error text in err. A
// cancelled() that answers true ends the request (see httpGet).
bool postRequest(const QString &url, QByteArray &response, QString &err, const std::function<bool()> &cancelled = {});
