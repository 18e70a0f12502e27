#include "tests/support/CoreTestSupport.h"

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

ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    Restore(m_name, m_had, m_old);
}

TShortHttpTimeouts::TShortHttpTimeouts(int seconds, int deadlineSeconds)
    : m_timeout("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray::number(seconds)),
      m_deadline("VANTREL_HTTP_DEADLINE_SECONDS",
                 QByteArray::number(deadlineSeconds > 0 ? deadlineSeconds : 3 * seconds))
{
}

quint16 ClosedLocalPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

PartRowValues PartRowOf(const TFieldValues &values)
{
    PartRowValues row = EmptyPartRow();
    for (const auto &[name, value] : values) {
        const int field = PartRowFieldIndex(name);
        if (field < 0)
            qFatal("no part-row field %s", qPrintable(name));
        row[field] = value;
    }
    return row;
}
