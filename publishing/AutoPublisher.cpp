#include "publishing/AutoPublisher.h"

#include "core/PublishingWorker.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"

#include <QWidget>

TAutoPublisher::TAutoPublisher(QObject *parent) : QObject(parent) {}

TAutoPublisher::~TAutoPublisher()
{
    FThread.reset();
}

QString TAutoPublisher::CycleFailureText(const QDateTime &at, const QString &reason)
{
    return QStringLiteral("自动发布在 %1 失败：%2\n下一个周期将再次尝试。")
        .arg(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), reason);
}

QString TAutoPublisher::StoppingText()
{
    return QStringLiteral("正在停止自动发布…");
}

void TAutoPublisher::Start(std::unique_ptr<PublishingWorker> thread)
{
    if (FThread)
        throw Exception(QStringLiteral("自动发布已经开启，您不能重复开启！"));
    const quint64 generation = ++FGeneration;
    // The reports come from the worker; they are handed to the GUI thread, where a report of a thread that
    // was released meanwhile is dropped. The worker is always joined before this object goes.
    thread->OnCycleDone = [this, generation](const QString &error) {
        const QDateTime at = QDateTime::currentDateTime();
        QMetaObject::invokeMethod(
            this, [this, generation, at, error] { CycleDone(generation, at, error); }, Qt::QueuedConnection);
    };
    thread->OnEnd = [this, generation](const QString &error) {
        QMetaObject::invokeMethod(
            this, [this, generation, error] { Ended(generation, error); }, Qt::QueuedConnection);
    };
    thread->Resume();
    FThread = std::move(thread);
    FStopping = false;
    SetFailure(QString());
    emit RunningChanged(true);
}

void TAutoPublisher::Stop()
{
    if (!FThread || FStopping)
        return;
    FStopping = true;
    FThread->Terminate();
    SetFailure(StoppingText());
}

void TAutoPublisher::StopAndWait()
{
    if (!FThread)
        return;
    FThread->Terminate();
    FThread->WaitFor();
    Release();
}

void TAutoPublisher::Release()
{
    ++FGeneration;
    // The body has returned (or returns right after its last report), so this wait is short.
    FThread.reset();
    FStopping = false;
    SetFailure(QString());
    emit RunningChanged(false);
}

void TAutoPublisher::CycleDone(quint64 generation, const QDateTime &at, const QString &error)
{
    // While stopping, the indicators keep saying so whatever the last cycle met.
    if (generation != FGeneration || !FThread || FStopping)
        return;
    SetFailure(error.isEmpty() ? QString() : CycleFailureText(at, error));
}

// The thread has ended: asked to, or on its own. Only an error ends it on its own, and the dealer, who may
// have left the window in the tray, is told once; the indicators go off first.
void TAutoPublisher::Ended(quint64 generation, const QString &error)
{
    if (generation != FGeneration || !FThread)
        return;
    const bool asked = FStopping;
    Release();
    if (asked || error.isEmpty())
        return;
    ShowMessage(ShownOrNone(FMessageWindow), QStringLiteral("自动发布已停止：") + error, QStringLiteral("警告"),
                MessageIcon::Warning);
}

void TAutoPublisher::SetFailure(const QString &text)
{
    if (text == FFailure)
        return;
    FFailure = text;
    emit FailureChanged(FFailure);
}

void SetIndicatorToolTip(QWidget *indicator, const QString &text)
{
    indicator->setToolTip(text);
    for (QWidget *child : indicator->findChildren<QWidget *>())
        child->setToolTip(text);
}
