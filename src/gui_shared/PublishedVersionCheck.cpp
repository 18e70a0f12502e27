/*
 * Decides whether a newer version has been published, compared with a local executable.
 * requestPublishedVersion only posts to the url and hands back the body or a stop.
 * judgePublishedVersion reads the reply's JSON envelope and answers false, with a warning box, at
 * the first check that fails. checkPublishedVersionWhileBusy joins the two through runWhileBusy:
 * the request runs as the background work, and its reply is judged in the continuation that calls
 * then.
 */
#include "gui_shared/PublishedVersionCheck.h"

#include "core/ReplyEnvelope.h"
#include "core/VersionRoutines.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

const QString Caption = QStringLiteral("提示");
const QString CheckFailed = QStringLiteral("检测更新失败！");

} // namespace

Result<QByteArray> requestPublishedVersion(const QString &url, const std::function<bool()> &cancelled)
{
    return postRequest(url, cancelled);
}

bool judgePublishedVersion(const Result<QByteArray> &answer, const QString &localFile, const QString &notPublishedText)
{
    // Shows the text on the active window and returns false, so each check below can end with a
    // single return.
    const auto fail = [](const QString &text) {
        showMessage(QApplication::activeWindow(), text, Caption, MessageIcon::Warning);
        return false;
    };

    // A failed request shows the generic text with a line break added; the stop's own text is
    // dropped.
    if (!answer.goesOn())
        return fail(CheckFailed + QStringLiteral("\n\r"));

    const QJsonDocument document = QJsonDocument::fromJson(*answer);
    const QJsonObject reply = document.object();
    if (!document.isObject() || !reply.contains(QStringLiteral("success")))
        return fail(CheckFailed);
    if (!isEnvelopeSuccessText(reply))
        return fail(envelopeMessageOr(reply, CheckFailed));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject() || !data.toObject().contains(QStringLiteral("result")))
        return fail(CheckFailed);
    if (jsonValueText(data[QStringLiteral("result")]) != QStringLiteral("1")) {
        // An empty notPublishedText makes "not published" a silent false.
        if (notPublishedText.isEmpty())
            return false;
        return fail(notPublishedText);
    }
    const QString published = jsonValueText(data[QStringLiteral("version")]);
    if (published.isEmpty())
        return fail(QStringLiteral("无法获取服务器版本状态，本次不能更新！"));
    const QString local = getExeFileVersion(localFile);
    if (local.isEmpty())
        return fail(QStringLiteral("无法获取本地程序版本号，本次不能更新！"));
    // Only a compareVersion result of exactly 1 answers true; any other result answers false
    // without a message.
    return compareVersion(published, local) == 1;
}

void checkPublishedVersionWhileBusy(QWidget *window, const QString &url, const QString &localFile,
                                    const QString &notPublishedText, std::function<void(bool newer)> then)
{
    // The worker lambda copies url, and the continuation copies the texts and takes then by move,
    // so neither holds a reference to the caller's arguments.
    runWhileBusy<Result<QByteArray>>(
        window, [url](const BackgroundTask::CancelCheck &cancelled) { return requestPublishedVersion(url, cancelled); },
        [localFile, notPublishedText, then = std::move(then)](const Result<QByteArray> &reply) {
            then(judgePublishedVersion(reply, localFile, notPublishedText));
        });
}
