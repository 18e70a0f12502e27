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
struct TSimFiles {
    mutable std::mutex Lock;
    QHash<QString, QByteArray> Named;
    QString Folder;

    bool Find(const QString &name, QByteArray &content) const;
};

// The replies of a fresh simulator. Exact answers one path; a prefix (ending in "/") answers every path below
// it that has no exact reply.
struct TSimDefaults {
    QHash<QString, TSimHandler> Exact;
    QList<QPair<QString, TSimHandler>> Prefixes;
};

TSimDefaults DefaultReplies(const std::shared_ptr<TSimFiles> &files);

// The platform's interface replies: login, version check, update files.
void AddDefaultApiReplies(TSimDefaults &defaults, const std::shared_ptr<TSimFiles> &files);
// The updater's file list: every file served under "updateserver/ToolUpdateFile/".
void AddUpdaterReplies(TSimDefaults &defaults, const std::shared_ptr<TSimFiles> &files);
// The platform's web pages shown in the embedded browser.
void AddDefaultPages(TSimDefaults &defaults);
// The home page with its sign-in form and popup requests, and the popup's page.
void AddHomePages(TSimDefaults &defaults);
// The batch upload of parts and its job polling.
void AddUploadReplies(TSimDefaults &defaults);
// The automatic publishing endpoint.
void AddAutoSyncReplies(TSimDefaults &defaults);

// Helpers for replies.
TSimReply JsonReply(const QByteArray &json, int status = 200);
TSimReply HtmlReply(const QString &html, int status = 200);
