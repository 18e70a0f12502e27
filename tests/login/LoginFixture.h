#pragma once

#include "core/Session.h"
#include "platform/widgets/Dialogs.h"
#include "shell/ProgramBody.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/PlatformSim.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// One test's world for the start-up and the login: its own program folder (Config.ini, the local
// executables), its own XDG config folder (autostart entry, regional formats), a simulator of the platform
// that the programs' addresses point at, and a message-box hook that records every box and answers the
// Yes/No boxes from a queue (No when the queue is empty), and an empty session for the login.
class TLoginFixture
{
  public:
    TLoginFixture();
    ~TLoginFixture();
    TLoginFixture(const TLoginFixture &) = delete;
    TLoginFixture &operator=(const TLoginFixture &) = delete;

    bool Ready() const { return m_session.Started(); }
    QString ProgramFolder() const; // with a trailing "/"
    QString ConfigHome() const;

    // Replies of the version check, per "updatetype" ("toolVersion", "updateToolVersion").
    void SetVersionReply(const QString &updateType, const SimReply &reply);
    static SimReply PublishedVersion(const QString &version); // success, result "1", the version
    static SimReply NothingPublished();                       // success, result "0"

    // A local executable in the program folder carrying the version marker (none when version is empty);
    // script, when given, makes it a runnable shell script.
    QString WriteLocalExe(const QString &baseName, const QString &version, const QByteArray &script = {});

    QString ConfigText() const; // Config.ini as text, empty when missing

  private:
    TSimSession m_session;

  public:
    PlatformSim &Sim = m_session.Sim();
    QList<MessageBoxCall> Boxes;
    QList<MessageAnswer> Answers;
    // The session a login form of the test fills in.
    Session DealerSession;
    // The program body a login form or the version check of the test ends the program through.
    ProgramBody Program;

  private:
    QTemporaryDir m_programDir;
    QTemporaryDir m_configHome;
    QTemporaryDir m_currentDir;
    QByteArray m_oldConfigHome;
    QMap<QString, SimReply> m_versionReplies;
};
