#include "LoginFixture.h"

#include "gui/MainWindowPageList.h"
#include "platform/system/Programs.h"
#include "shell/ProgramBody.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

TLoginFixture::TLoginFixture()
{
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_configHome.path().toLocal8Bit());
    OverrideProgramFolder(m_programDir.path());
    QDir::setCurrent(m_currentDir.path());

    SetVersionReply(QStringLiteral("toolVersion"), NothingPublished());
    SetVersionReply(QStringLiteral("updateToolVersion"), NothingPublished());

    SetMessageBoxHook([this](const MessageBoxCall &call) {
        Boxes.append(call);
        if (call.Buttons != MessageButtons::YesNo)
            return MessageAnswer::Ok;
        return Answers.isEmpty() ? MessageAnswer::No : Answers.takeFirst();
    });
}

TLoginFixture::~TLoginFixture()
{
    SetMessageBoxHook({});
    OverrideProgramFolder({});
    QDir::setCurrent(QDir::tempPath());
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

QString TLoginFixture::ProgramFolder() const
{
    return m_programDir.path() + u'/';
}

QString TLoginFixture::ConfigHome() const
{
    return m_configHome.path();
}

void TLoginFixture::SetVersionReply(const QString &updateType, const SimReply &reply)
{
    m_versionReplies[updateType] = reply;
    const QMap<QString, SimReply> replies = m_versionReplies;
    Sim.SetHandler(QStringLiteral("baselist/checkQelShareUpdateVersion"), [replies](const SimRequest &request) {
        const QString type = QUrlQuery(request.Query).queryItemValue(QStringLiteral("updatetype"));
        SimReply unknown;
        unknown.Status = 404;
        return replies.value(type, unknown);
    });
}

SimReply TLoginFixture::PublishedVersion(const QString &version)
{
    SimReply reply;
    reply.Body = R"({"success":true,"msg":"","data":{"result":"1","version":")" + version.toUtf8() + R"("}})";
    return reply;
}

SimReply TLoginFixture::NothingPublished()
{
    SimReply reply;
    reply.Body = R"({"success":true,"msg":"","data":{"result":"0","version":""}})";
    return reply;
}

QString TLoginFixture::WriteLocalExe(const QString &baseName, const QString &version, const QByteArray &script)
{
    const QString path = ProgramFolder() + ExecutableName(baseName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QByteArray content = script.isEmpty() ? QByteArray("\x7f"
                                                       "ELF fake program\n")
                                          : script;
    if (!version.isEmpty())
        content += "\n# VantrelFileVersion=" + version.toLatin1() + "\n";
    file.write(content);
    file.close();
    MarkExecutable(path);
    return path;
}

QString TLoginFixture::ConfigText() const
{
    QFile file(m_programDir.filePath(QStringLiteral("Config.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}
