#include "tests/support/CoreTestSupport.h"

#include "platform/net/Http.h"

#include <QTcpServer>

namespace
{

void Restore(const char *name, bool had, const QByteArray &value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

TSimSession::TSimSession(bool useWrongCertificate)
    : FOldPlatformUrl(qgetenv("VANTREL_PLATFORM_URL")), FOldCaFile(qgetenv("VANTREL_CA_FILE")),
      FHadPlatformUrl(qEnvironmentVariableIsSet("VANTREL_PLATFORM_URL")),
      FHadCaFile(qEnvironmentVariableIsSet("VANTREL_CA_FILE"))
{
    FStarted = FSim.Start(0, useWrongCertificate);
    if (FStarted)
        qputenv("VANTREL_PLATFORM_URL", FSim.BaseUrl().toUtf8());
    if (!FHadCaFile)
        qputenv("VANTREL_CA_FILE", TPlatformSim::CaFile().toUtf8());
}

TSimSession::~TSimSession()
{
    Restore("VANTREL_PLATFORM_URL", FHadPlatformUrl, FOldPlatformUrl);
    Restore("VANTREL_CA_FILE", FHadCaFile, FOldCaFile);
}

QString TSimSession::Url(const QString &path) const
{
    return FSim.BaseUrl() + u'/' + path;
}

TShortHttpTimeouts::TShortHttpTimeouts(int seconds)
{
    SetHttpTimeouts(seconds, seconds);
    SetHttpDeadline(3 * seconds);
}

TShortHttpTimeouts::~TShortHttpTimeouts()
{
    SetHttpTimeouts(0, 0);
    SetHttpDeadline(0);
}

quint16 ClosedLocalPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
