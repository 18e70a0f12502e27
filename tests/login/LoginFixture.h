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
class LoginFixture
{
  public:
    LoginFixture();
    ~LoginFixture();
    LoginFixture(const LoginFixture &) = delete;
    LoginFixture &operator=(const LoginFixture &) = delete;

    bool ready() const { return m_session.started(); }
    QString programFolder() const; // with a trailing "/"
    QString configHome() const;

    // Replies of the version check, per "updatetype" ("toolVersion", "updateToolVersion").
    void setVersionReply(const QString &updateType, const SimReply &reply);
    static SimReply publishedVersion(const QString &version); // success, result "1", the version
    static SimReply nothingPublished();                       // success, result "0"

    // A local executable in the program folder carrying the version marker (none when version is empty);
    // script, when given, makes it a runnable shell script.
    QString writeLocalExe(const QString &baseName, const QString &version, const QByteArray &script = {});

    QString configText() const; // Config.ini as text, empty when missing

  private:
    SimSession m_session;

  public:
    PlatformSim &sim = m_session.sim();
    QList<MessageBoxCall> boxes;
    QList<MessageAnswer> answers;
    // The session a login form of the test fills in.
    Session dealerSession;
    // The program body a login form or the version check of the test ends the program through.
    ProgramBody program;

  private:
    QTemporaryDir m_programDir;
    QTemporaryDir m_configHome;
    QTemporaryDir m_currentDir;
    QByteArray m_oldConfigHome;
    QMap<QString, SimReply> m_versionReplies;
};
