#pragma once

#include "tools/platform-sim/PlatformSim.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <mutex>

// Files the simulator serves under "updateserver/ToolUpdateFile/": those given by name first, then those in
// the update folder. Shared between the test's thread and the simulator's thread.
struct SimFiles {
    mutable std::mutex lock;
    QHash<QString, QByteArray> named;
    QString folder;

    bool find(const QString &name, QByteArray &content) const;
};

// The replies of a fresh simulator. Exact answers one path; a prefix (ending in "/") answers every path below
// it that has no exact reply.
struct SimDefaults {
    QHash<QString, SimHandler> exact;
    QList<QPair<QString, SimHandler>> prefixes;
};

SimDefaults defaultReplies(const std::shared_ptr<SimFiles> &files);

// The platform's interface replies: login, version check, update files.
void addDefaultApiReplies(SimDefaults &defaults, const std::shared_ptr<SimFiles> &files);
// The updater's file list: every file served under "updateserver/ToolUpdateFile/".
void addUpdaterReplies(SimDefaults &defaults, const std::shared_ptr<SimFiles> &files);
// The platform's web pages shown in the embedded browser.
void addDefaultPages(SimDefaults &defaults);
// The home page with its sign-in form and popup requests, and the popup's page.
void addHomePages(SimDefaults &defaults);
// The batch upload of parts and its job polling.
void addUploadReplies(SimDefaults &defaults);
// The automatic publishing endpoint.
void addAutoSyncReplies(SimDefaults &defaults);

// Helpers for replies.
SimReply jsonReply(const QByteArray &json, int status = 200);
SimReply htmlReply(const QString &html, int status = 200);
