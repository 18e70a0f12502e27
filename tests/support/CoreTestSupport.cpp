/*
 * Test helpers for the core library. ScopedEnvironment and SimSession record, when they are built,
 * whether each environment variable was set and what it held; the shared restore helper puts that
 * state back in their destructors. ShortHttpTimeouts is two ScopedEnvironment members, and
 * SimSession also points the program at a local platform simulator. The free functions find a port
 * where nothing listens, build part rows from field names, compare lines with a golden file, and
 * read a JSON object's string members in the order of the text.
 */
#include "tests/support/CoreTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace
{

// A variable that was absent before is unset again, not left set to an empty value, so "unset" and
// "set but empty" both come back exactly.
void restore(const char *name, bool had, const QByteArray &value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

SimSession::SimSession(bool useWrongCertificate)
    : m_oldPlatformUrl(qgetenv("VANTREL_PLATFORM_URL")), m_oldCaFile(qgetenv("VANTREL_CA_FILE")),
      m_hadPlatformUrl(qEnvironmentVariableIsSet("VANTREL_PLATFORM_URL")),
      m_hadCaFile(qEnvironmentVariableIsSet("VANTREL_CA_FILE"))
{
    // Port 0 lets the simulator take a free port. The URL variable changes only when the start
    // worked; otherwise the old value stays and started() reports false.
    m_started = m_sim.start(0, useWrongCertificate);
    if (m_started)
        qputenv("VANTREL_PLATFORM_URL", m_sim.baseUrl().toUtf8());
    // A CA file the caller already set wins over the simulator's. The destructor restores it in
    // either case.
    if (!m_hadCaFile)
        qputenv("VANTREL_CA_FILE", PlatformSim::caFile().toUtf8());
}

SimSession::~SimSession()
{
    restore("VANTREL_PLATFORM_URL", m_hadPlatformUrl, m_oldPlatformUrl);
    restore("VANTREL_CA_FILE", m_hadCaFile, m_oldCaFile);
}

QString SimSession::url(const QString &path) const
{
    return m_sim.baseUrl() + u'/' + path;
}

ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    // Only a null QByteArray unsets the variable; an empty but non-null one sets it to the empty
    // string.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    restore(m_name, m_had, m_old);
}

// With the defaults, seconds 2 and deadlineSeconds 0 give a deadline of 3 * 2 = 6 seconds. Any
// positive deadlineSeconds is used as given.
ShortHttpTimeouts::ShortHttpTimeouts(int seconds, int deadlineSeconds)
    : m_timeout("VANTREL_HTTP_TIMEOUT_SECONDS", QByteArray::number(seconds)),
      m_deadline("VANTREL_HTTP_DEADLINE_SECONDS",
                 QByteArray::number(deadlineSeconds > 0 ? deadlineSeconds : 3 * seconds))
{
}

quint16 closedLocalPort()
{
    // Listening on port 0 lets the system choose a free port; closing the probe leaves that port
    // with no listener, though another process may take it later.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

PartRowValues partRowOf(const FieldValues &values)
{
    PartRowValues row = emptyPartRow();
    for (const auto &[name, value] : values) {
        // An unknown name gives a negative index and qFatal ends the test program. A name given
        // twice keeps its last value.
        const int field = partRowFieldIndex(name);
        if (field < 0)
            qFatal("no part-row field %s", qPrintable(name));
        row[field] = value;
    }
    return row;
}

void compareWithGoldenFile(const QStringList &lines, const QString &path)
{
    if (qEnvironmentVariableIntValue("VANTREL_WRITE_GOLDEN") == 1) {
        QFile out(path);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        out.write((lines.join(u'\n') + u'\n').toUtf8());
        QSKIP("the golden file was written anew");
    }
    QFile golden(path);
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(path));
    // SkipEmptyParts drops the empty piece after the final newline written above, and any blank
    // line inside the file.
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Line by line, so that a difference names its place.
    for (qsizetype i = 0; i < qMin(lines.size(), expected.size()); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
    // Counted after the loop, so a shorter or longer result is reported only once the shared lines
    // have matched.
    QCOMPARE(lines.size(), expected.size());
}

JsonStringItem jsonObjectMembers(const QByteArray &text)
{
    // QJsonObject keeps its keys sorted, so it supplies only the values; the regular expression
    // supplies the keys and their order. A duplicate key gets the one value the object kept.
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    JsonStringItem members;
    // A key follows the brace or a comma; inside a string a quote is escaped.
    static const QRegularExpression key(QStringLiteral(R"re([{,]"([^"\\]*)":)re"));
    for (const QRegularExpressionMatch &match : key.globalMatch(QString::fromLatin1(text)))
        members << qMakePair(match.captured(1), object.value(match.captured(1)).toString());
    return members;
}
