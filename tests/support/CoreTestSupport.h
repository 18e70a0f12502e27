#pragma once

#include "core/JsonWriter.h"
#include "core/PartRow.h"
#include "core/ProgramSettings.h"
#include "tools/platform-sim/PlatformSim.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// What the tests of the core library need: no widgets, so these tests run without a display.

// A part row's fields by name with their values.
using FieldValues = QList<QPair<QString, QVariant>>;

// The part row of the values given to its fields, the others missing; a name that is no part-row field
// stops the test program.
PartRowValues partRowOf(const FieldValues &values);

// The members of a JSON object whose values are all strings, in the order the text gives them.
JsonStringItem jsonObjectMembers(const QByteArray &text);

// Compares lines, line by line, with the golden file at path (UTF-8, one line each). With
// VANTREL_WRITE_GOLDEN=1 in the environment the file is written anew from lines instead, and the test skipped.
void compareWithGoldenFile(const QStringList &lines, const QString &path);

// Scripted replies go into tables of test cases.
Q_DECLARE_METATYPE(SimReply)

// A simulator for one test: started on a free port and named by VANTREL_PLATFORM_URL (and VANTREL_CA_FILE,
// when not set already) until it goes; the earlier values come back then. Use one per test function, so no
// test sees another's replies or requests.
class SimSession
{
  public:
    explicit SimSession(bool useWrongCertificate = false);
    ~SimSession();
    SimSession(const SimSession &) = delete;
    SimSession &operator=(const SimSession &) = delete;

    bool started() const { return m_started; }
    PlatformSim &sim() { return m_sim; }
    PlatformSim *operator->() { return &m_sim; }
    QString url(const QString &path) const; // baseUrl() + "/" + path

  private:
    PlatformSim m_sim;
    bool m_started = false;
    QByteArray m_oldPlatformUrl;
    QByteArray m_oldCaFile;
    bool m_hadPlatformUrl = false;
    bool m_hadCaFile = false;
};

// A program folder of the test's own (its Config.ini starts absent) for as long as it lives.
class TestProgramFolder
{
  public:
    TestProgramFolder() { overrideProgramFolder(m_dir.path()); }
    ~TestProgramFolder() { overrideProgramFolder(QString()); }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

  private:
    QTemporaryDir m_dir;
};

// Sets an environment variable while it lives (a null value unsets it) and puts back what was there before.
class ScopedEnvironment
{
  public:
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

  private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Shortens the HTTP time-outs while it lives (a hang then fails in seconds, not in half a minute); the overall
// deadline becomes three times the time-out unless given.
class ShortHttpTimeouts
{
  public:
    explicit ShortHttpTimeouts(int seconds = 2, int deadlineSeconds = 0);

  private:
    ScopedEnvironment m_timeout;
    ScopedEnvironment m_deadline;
};

// A port on 127.0.0.1 where nothing listens (taken free and closed again).
quint16 closedLocalPort();
