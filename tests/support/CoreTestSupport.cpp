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
    : m_oldPlatformUrl(qgetenv("VANTREL_PLATFORM_URL")), m_oldCaFile(qgetenv("VANTREL_CA_FILE")),
      m_hadPlatformUrl(qEnvironmentVariableIsSet("VANTREL_PLATFORM_URL")),
      m_hadCaFile(qEnvironmentVariableIsSet("VANTREL_CA_FILE"))
{
    m_started = m_sim.Start(0, useWrongCertificate);
    if (m_started)
        qputenv("VANTREL_PLATFORM_URL", m_sim.BaseUrl().toUtf8());
    if (!m_hadCaFile)
        qputenv("VANTREL_CA_FILE", PlatformSim::CaFile().toUtf8());
}

TSimSession::~TSimSession()
{
    Restore("VANTREL_PLATFORM_URL", m_hadPlatformUrl, m_oldPlatformUrl);
    Restore("VANTREL_CA_FILE", m_hadCaFile, m_oldCaFile);
}

QString TSimSession::Url(const QString &path) const
{
    return m_sim.BaseUrl() + u'/' + path;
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
