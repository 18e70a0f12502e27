#pragma once

// What the publishing thread's tests share: reading the requests the simulator received, the thread's own
// reports, and threads on ERP stand-in fixtures.

#include "core/PublishingWorker.h"
#include "tests/support/CoreTestSupport.h"
#include "tests/support/ErpFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <mutex>

// The text fields of a multipart body by name (the body's boundary read from its first line).
inline QMap<QString, QString> formFields(const QByteArray &body)
{
    QMap<QString, QString> fields;
    const QByteArray boundary = body.left(body.indexOf("\r\n"));
    qsizetype at = 0;
    while ((at = body.indexOf(boundary, at)) >= 0) {
        at += boundary.size();
        const qsizetype next = body.indexOf(boundary, at);
        if (next < 0)
            break;
        const QByteArray part = body.mid(at, next - at);
        const qsizetype nameAt = part.indexOf("name=\"");
        const qsizetype bodyAt = part.indexOf("\r\n\r\n");
        if (nameAt >= 0 && bodyAt >= 0) {
            const qsizetype nameEnd = part.indexOf('"', nameAt + 6);
            QByteArray value = part.mid(bodyAt + 4);
            value.chop(2); // the line break before the next boundary
            fields.insert(QString::fromUtf8(part.mid(nameAt + 6, nameEnd - nameAt - 6)), QString::fromUtf8(value));
        }
    }
    return fields;
}

inline QJsonArray dataOf(const SimRequest &request)
{
    return QJsonDocument::fromJson(formFields(request.body).value(QStringLiteral("data")).toUtf8()).array();
}

inline SimReply replyWithBody(const QByteArray &body)
{
    SimReply reply;
    reply.body = body;
    return reply;
}

inline bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// What a thread reported, as it reported it (from its own thread).
class CycleLog
{
  public:
    void attach(PublishingWorker &thread)
    {
        const auto appendTo = [this](QStringList &list) {
            return [this, &list](const QString &text) {
                std::lock_guard<std::mutex> lock(m_lock);
                list << text;
            };
        };
        QObject::connect(&thread, &PublishingWorker::cycleDone, &thread, appendTo(m_cycles), Qt::DirectConnection);
        QObject::connect(&thread, &PublishingWorker::ended, &thread, appendTo(m_ends), Qt::DirectConnection);
    }
    QStringList cycles() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_cycles;
    }
    QStringList ends() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ends;
    }

  private:
    mutable std::mutex m_lock;
    QStringList m_cycles; // one entry per cycle: why it failed, empty when it went through
    QStringList m_ends;
};

// Stops the thread and tells how long it took to end.
inline qint64 stopMs(PublishingWorker &thread)
{
    QElapsedTimer timer;
    timer.start();
    thread.stop();
    waitUntil([&] { return thread.hasEnded(); });
    return timer.elapsed();
}

// Opens a local thread's connection and waits for the answer: empty when it opened, else why not.
inline QString openedConnection(PublishingWorker &thread)
{
    QSignalSpy answered(&thread, &PublishingWorker::connectionOpened);
    thread.openConnection();
    if (answered.isEmpty())
        answered.wait(20000);
    return answered.isEmpty() ? QStringLiteral("no answer") : answered.first().first().toString();
}

// A local thread on the fixture for a kind, as the ERP forms start it; none when it cannot connect.
inline std::unique_ptr<PublishingWorker> localThread(const ErpFixture &erp, ErpKind kind,
                                                     int statementLimitSeconds = ErpStatementLimitSeconds)
{
    auto thread = std::make_unique<PublishingWorker>(QStringLiteral("S0001"), QStringLiteral("王五"), erp.folder(),
                                                     erp.databaseName(), 1, QStringLiteral("sa"),
                                                     QStringLiteral("secret"), statementLimitSeconds);
    if (!openedConnection(*thread).isEmpty())
        return nullptr;
    thread->m_erpKind = kind;
    thread->m_settings.hasPriceSource = kind != ErpKind::BossedOther;
    thread->m_settings.periodMs = 600000;
    return thread;
}

// A thread with nothing to publish: it only pauses until it is stopped.
inline std::unique_ptr<PublishingWorker> idleWorker()
{
    auto thread = std::make_unique<PublishingWorker>(QString(), QString(), QString(), QString(), QString());
    thread->m_erpKind.reset();
    thread->m_settings.periodMs = 60000;
    return thread;
}

// The maker's ERP in folder with one published part, P001.
inline std::unique_ptr<ErpFixture> publishedErp(const QString &folder)
{
    ErpFixtureOptions options;
    options.withSyncState = true;
    auto erp = std::make_unique<ErpFixture>(ErpProduct::Wexel, folder, options);
    erp->setSyncState(QStringLiteral("P001"), 2);
    return erp;
}

// A thread on the maker's ERP whose reports go to log, pausing period ms between cycles.
inline std::unique_ptr<PublishingWorker> loggedThread(const ErpFixture &erp, CycleLog &log, int period = 100,
                                                      int statementLimitSeconds = ErpStatementLimitSeconds)
{
    auto thread = localThread(erp, ErpKind::Wexel, statementLimitSeconds);
    if (thread) {
        log.attach(*thread);
        thread->m_settings.periodMs = period;
    }
    return thread;
}
