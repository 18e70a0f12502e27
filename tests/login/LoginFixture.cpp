#include "LoginFixture.h"

#include "gui/MainWindowPageList.h"
#include "platform/system/Programs.h"
#include "shell/ProgramBody.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

TLoginFixture::TLoginFixture()
{
    FOldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
    OverrideProgramFolder(FProgramDir.path());
    QDir::setCurrent(FCurrentDir.path());

    SetVersionReply(QStringLiteral("toolVersion"), NothingPublished());
    SetVersionReply(QStringLiteral("updateToolVersion"), NothingPublished());

    SetMessageBoxHook([this](const TMessageBoxCall &call) {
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
    if (FOldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", FOldConfigHome);
}

QString TLoginFixture::ProgramFolder() const
{
    return FProgramDir.path() + u'/';
}

QString TLoginFixture::ConfigHome() const
{
    return FConfigHome.path();
}

void TLoginFixture::SetVersionReply(const QString &updateType, const TSimReply &reply)
{
    FVersionReplies[updateType] = reply;
    const QMap<QString, TSimReply> replies = FVersionReplies;
    Sim.SetHandler(QStringLiteral("baselist/checkQelShareUpdateVersion"), [replies](const TSimRequest &request) {
        const QString type = QUrlQuery(request.Query).queryItemValue(QStringLiteral("updatetype"));
        TSimReply unknown;
        unknown.Status = 404;
        return replies.value(type, unknown);
    });
}

TSimReply TLoginFixture::PublishedVersion(const QString &version)
{
    TSimReply reply;
    reply.Body = R"({"success":true,"msg":"","data":{"result":"1","version":")" + version.toUtf8() + R"("}})";
    return reply;
}

TSimReply TLoginFixture::NothingPublished()
{
    TSimReply reply;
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
    QFile file(FProgramDir.filePath(QStringLiteral("Config.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}
