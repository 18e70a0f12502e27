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
    mutable std::mutex Lock;
    QHash<QString, QByteArray> Named;
    QString Folder;

    bool Find(const QString &name, QByteArray &content) const;
};

// The replies of a fresh simulator. Exact answers one path; a prefix (ending in "/") answers every path below
// it that has no exact reply.
struct SimDefaults {
    QHash<QString, SimHandler> Exact;
    QList<QPair<QString, SimHandler>> Prefixes;
};

SimDefaults DefaultReplies(const std::shared_ptr<SimFiles> &files);

// The platform's interface replies: login, version check, update files.
void AddDefaultApiReplies(SimDefaults &defaults, const std::shared_ptr<SimFiles> &files);
// The updater's file list: every file served under "updateserver/ToolUpdateFile/".
void AddUpdaterReplies(SimDefaults &defaults, const std::shared_ptr<SimFiles> &files);
// The platform's web pages shown in the embedded browser.
void AddDefaultPages(SimDefaults &defaults);
// The home page with its sign-in form and popup requests, and the popup's page.
void AddHomePages(SimDefaults &defaults);
// The batch upload of parts and its job polling.
void AddUploadReplies(SimDefaults &defaults);
// The automatic publishing endpoint.
void AddAutoSyncReplies(SimDefaults &defaults);

// Helpers for replies.
SimReply JsonReply(const QByteArray &json, int status = 200);
SimReply HtmlReply(const QString &html, int status = 200);
