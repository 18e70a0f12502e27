#include "publishing/AutoPublishRunner.h"

#include "core/PublishingWorker.h"
#include "platform/widgets/Dialogs.h"

#include <QCoreApplication>
#include <QWidget>

AutoPublishRunner::AutoPublishRunner(QObject *parent) : QObject(parent) {}

AutoPublishRunner::~AutoPublishRunner()
{
    if (m_thread)
        PublishingWorker::release(std::move(m_thread));
}

QString AutoPublishRunner::cycleFailureText(const QDateTime &at, const QString &reason)
{
    return QStringLiteral("自动发布在 %1 失败：%2\n下一个周期将再次尝试。")
        .arg(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), reason);
}

QString AutoPublishRunner::stoppingText()
{
    return QStringLiteral("正在停止自动发布…");
}

Outcome AutoPublishRunner::start(std::unique_ptr<PublishingWorker> thread)
{
    if (m_thread) {
        // A local worker may be in its connection still: it is not waited for.
        PublishingWorker::release(std::move(thread));
        return Outcome::defaultError(QStringLiteral("自动发布已经开启，您不能重复开启！"));
    }
    // The reports come from the worker's thread, queued, to an object of this thread's own that goes when the
    // thread is let go: a disconnection alone would still deliver the reports already queued.
    m_reports = new QObject(this);
    connect(thread.get(), &PublishingWorker::cycleDone, m_reports,
            [this](const QString &error, const QDateTime &at) { cycleDone(at, error); });
    connect(thread.get(), &PublishingWorker::ended, m_reports, [this](const QString &error) { ended(error); });
    thread->start();
    m_thread = std::move(thread);
    m_stopping = false;
    setFailure(QString());
    emit runningChanged(true);
    return Outcome::goOn();
}

void AutoPublishRunner::stop()
{
    if (!m_thread || m_stopping)
        return;
    m_stopping = true;
    m_thread->stop();
    setFailure(stoppingText());
}

void AutoPublishRunner::stopForGood()
{
    if (m_thread)
        release();
}

void AutoPublishRunner::release()
{
    // From here on nothing of its reports arrives: the connections go first, so nothing more is queued, then
    // what is queued. The object goes later, since this may run in one of its reports.
    disconnect(m_thread.get(), nullptr, m_reports, nullptr);
    QCoreApplication::removePostedEvents(m_reports, QEvent::MetaCall);
    m_reports->deleteLater();
    m_reports.clear();
    // Freed once its body has returned.
    PublishingWorker::release(std::move(m_thread));
    m_stopping = false;
    setFailure(QString());
    emit runningChanged(false);
}

void AutoPublishRunner::cycleDone(const QDateTime &at, const QString &error)
{
    // While stopping, the indicators keep saying so whatever the last cycle met.
    if (m_stopping)
        return;
    setFailure(error.isEmpty() ? QString() : cycleFailureText(at, error));
}

// The thread has ended: asked to, or on its own. Only an error ends it on its own, and the dealer, who may
// have left the window in the tray, is told once; the indicators go off first.
void AutoPublishRunner::ended(const QString &error)
{
    const bool asked = m_stopping;
    release();
    if (asked || error.isEmpty())
        return;
    showMessage(shownOrNone(m_messageWindow), QStringLiteral("自动发布已停止：") + error, QStringLiteral("警告"),
                MessageIcon::Warning);
}

void AutoPublishRunner::setFailure(const QString &text)
{
    if (text == m_failure)
        return;
    m_failure = text;
    emit failureChanged(m_failure);
}

void setIndicatorToolTip(QWidget *indicator, const QString &text)
{
    indicator->setToolTip(text);
    for (QWidget *child : indicator->findChildren<QWidget *>())
        child->setToolTip(text);
}
