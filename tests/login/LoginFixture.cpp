/*
 * Gives each login test its own program folder, XDG config folder and working directory, all
 * temporary, plus a message-box hook that records every box. The constructor redirects all of
 * these and the destructor undoes them in reverse. Version-check replies are kept in a map, and
 * one simulator handler serves them by the request's "updatetype". The other helpers build
 * version-check bodies, write local executables and read Config.ini back.
 */
#include "LoginFixture.h"

#include "core/ProgramSettings.h"
#include "platform/system/Programs.h"
#include "shell/ProgramBody.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

LoginFixture::LoginFixture()
{
    // Kept as read, null when the variable was unset, so the destructor can unset it again instead
    // of setting it empty.
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_configHome.path().toLocal8Bit());
    overrideProgramFolder(m_programDir.path());
    QDir::setCurrent(m_currentDir.path());

    // Both update types default to "nothing published", so showing a login finds no update unless
    // a test overrides one of them.
    setVersionReply(QStringLiteral("toolVersion"), nothingPublished());
    setVersionReply(QStringLiteral("updateToolVersion"), nothingPublished());

    // takeFirst consumes the answer, so each Yes/No question gets the next queued answer in order.
    setMessageBoxHook([this](const MessageBoxCall &call) {
        boxes.append(call);
        if (call.buttons != MessageButtons::YesNo)
            return MessageAnswer::Ok;
        return answers.isEmpty() ? MessageAnswer::No : answers.takeFirst();
    });
}

LoginFixture::~LoginFixture()
{
    // Cleared first because the hook captures this.
    setMessageBoxHook({});
    overrideProgramFolder({});
    // Moves the working directory out of m_currentDir before the members' destructors remove that
    // folder.
    QDir::setCurrent(QDir::tempPath());
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

QString LoginFixture::programFolder() const
{
    return m_programDir.path() + u'/';
}

QString LoginFixture::configHome() const
{
    return m_configHome.path();
}

void LoginFixture::setVersionReply(const QString &updateType, const SimReply &reply)
{
    m_versionReplies[updateType] = reply;
    // The handler captures a copy of the whole map and is registered again on every call. Setting
    // "toolVersion" and then "updateToolVersion" therefore keeps both replies. Any other type gets
    // a 404.
    const QMap<QString, SimReply> replies = m_versionReplies;
    sim.setHandler(QStringLiteral("baselist/checkQelShareUpdateVersion"), [replies](const SimRequest &request) {
        const QString type = QUrlQuery(request.query).queryItemValue(QStringLiteral("updatetype"));
        SimReply unknown;
        unknown.status = 404;
        return replies.value(type, unknown);
    });
}

SimReply LoginFixture::publishedVersion(const QString &version)
{
    SimReply reply;
    reply.body = R"({"success":true,"msg":"","data":{"result":"1","version":")" + version.toUtf8() + R"("}})";
    return reply;
}

SimReply LoginFixture::nothingPublished()
{
    SimReply reply;
    reply.body = R"({"success":true,"msg":"","data":{"result":"0","version":""}})";
    return reply;
}

QString LoginFixture::writeLocalExe(const QString &baseName, const QString &version, const QByteArray &script)
{
    const QString path = programFolder() + baseName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // With no script the file is a stub whose first bytes look like an ELF header, so it cannot
    // run as a script.
    QByteArray content = script.isEmpty() ? QByteArray("\x7f"
                                                       "ELF fake program\n")
                                          : script;
    // The marker goes on its own line starting with '#', so a shell script still runs with it
    // appended.
    if (!version.isEmpty())
        content += "\n# VantrelFileVersion=" + version.toLatin1() + "\n";
    file.write(content);
    file.close();
    markExecutable(path);
    // An empty path tells the caller the file could not be opened.
    return path;
}

QString LoginFixture::configText() const
{
    QFile file(m_programDir.filePath(QStringLiteral("Config.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}
