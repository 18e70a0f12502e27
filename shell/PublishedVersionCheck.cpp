/*
 * Asks the server at url whether a version is published and returns true only when it compares
 * above the version of localFile. Every failure restores the cursor and shows a warning. A
 * not-published reply is silent when notPublishedText is empty.
 */
#include "shell/PublishedVersionCheck.h"

#include "core/ReplyEnvelope.h"
#include "core/VersionRoutines.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WaitCursor.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

const QString Caption = QStringLiteral("提示");
const QString CheckFailed = QStringLiteral("检测更新失败！");

} // namespace

bool CheckPublishedVersion(const QString &url, const QString &localFile, const QString &notPublishedText)
{
    // The hourglass covers the whole check; it goes back to the default before any message and at the end.
    TWaitCursor wait;
    const auto fail = [&wait](const QString &text) {
        wait.Restore();
        ShowMessage(QApplication::activeWindow(), text, Caption, MessageIcon::Warning);
        return false;
    };

    QByteArray response;
    QString err;
    if (!PostRequest(url, response, err))
        return fail(CheckFailed + QStringLiteral("\n\r"));

    const QJsonDocument document = QJsonDocument::fromJson(response);
    const QJsonObject reply = document.object();
    // document.object() is empty for a non-object, so reading it before the isObject check is
    // harmless.
    if (!document.isObject() || !reply.contains(QStringLiteral("success")))
        return fail(CheckFailed);
    if (!IsEnvelopeSuccessText(reply))
        return fail(EnvelopeMessageOr(reply, CheckFailed));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject() || !data.toObject().contains(QStringLiteral("result")))
        return fail(CheckFailed);
    // Only the text "1" counts as published.
    if (JsonValueText(data[QStringLiteral("result")]) != QStringLiteral("1")) {
        if (notPublishedText.isEmpty())
            return false;
        return fail(notPublishedText);
    }
    const QString published = JsonValueText(data[QStringLiteral("version")]);
    if (published.isEmpty())
        return fail(QStringLiteral("无法获取服务器版本状态，本次不能更新！"));
    const QString local = GetExeFileVersion(localFile);
    if (local.isEmpty())
        return fail(QStringLiteral("无法获取本地程序版本号，本次不能更新！"));
    // Only a comparison result of 1 counts as an update; any other result returns false.
    return CompareVersion(published, local) == 1;
}
