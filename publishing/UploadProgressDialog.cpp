#include "publishing/UploadProgressDialog.h"

#include "ui_UploadProgressDialog.h"

#include "core/PartUpload.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "publishing/AnimatedPicture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMovie>
#include <QTimer>

#include <limits>

namespace
{
std::unique_ptr<MultipartForm> KeyNoForm(const QString &keyNo)
{
    auto form = std::make_unique<MultipartForm>();
    form->AddFormField(QStringLiteral("keyno"), keyNo, QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    return form;
}

void ShowPollFailure(QWidget *dialog, const QString &message)
{
    ShowMessage(dialog, message, QStringLiteral("提示"), MessageIcon::Warning);
}
} // namespace

UploadProgressDialog::UploadProgressDialog(QWidget *owner)
    : BaseDialog(owner), pollTimer(new QTimer(this)), ui(std::make_unique<Ui::UploadProgressDialog>())
{
    ui->setupUi(this);
    SetFormFont(this, BaseFormFont());
    // No close button and no system menu: the dialog ends only through the job's end.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    pollTimer->setInterval(5000);
    connect(pollTimer, &QTimer::timeout, this, [this] { pollJob(); });
    pollTimer->start();
    m_sinceChange.start();
    SetAnimatedPicture(ui->imgSplash, UploadSplashPicture);
    LoadSplash();
}

UploadProgressDialog::~UploadProgressDialog() = default;

void UploadProgressDialog::LoadSplash()
{
    try {
        if (QMovie *movie = ui->imgSplash->movie())
            movie->start();
        ui->imgSplash->move(2, 4);
        QSize picture = ui->imgSplash->size();
        if (QMovie *movie = ui->imgSplash->movie())
            picture = movie->frameRect().size();
        else if (ui->imgSplash->pixmap().isNull())
            return; // no picture: the designed size stays
        ui->imgSplash->resize(picture);
        resize(ui->imgSplash->x() + picture.width() + 3, ui->imgSplash->y() + picture.height() + 2 +
                                                             ui->topPanel->height() +
                                                             ui->uploadProgress->height());
    } catch (...) {
    }
}

void UploadProgressDialog::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    FormShow();
}

void UploadProgressDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc must not end the dialog while the job runs.
    if (event->key() == Qt::Key_Escape)
        return;
    BaseDialog::keyPressEvent(event);
}

void UploadProgressDialog::closeEvent(QCloseEvent *event)
{
    // Nor may the window system's close (Alt+F4, or a close button a window manager shows in spite of the
    // flags): the job would go on at the platform while its rows stayed unmarked, and nothing said so.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    BaseDialog::closeEvent(event);
}

void UploadProgressDialog::FormShow()
{
    pollTimer->start();
}

void UploadProgressDialog::SetTotalParts(int total)
{
    ui->uploadProgress->setMaximum(total);
    AdvanceBy(0);
}

int UploadProgressDialog::TotalParts() const
{
    return ui->uploadProgress->maximum();
}

void UploadProgressDialog::AdvanceBy(qint64 parts)
{
    // The counts come from the platform: the sum saturates instead of overflowing.
    constexpr qint64 Limit = std::numeric_limits<qint64>::max() / 2;
    m_partsDone = qBound(-Limit, m_partsDone + qBound(-Limit, parts, Limit), Limit);
    ui->uploadProgress->setValue(int(qBound(qint64(0), m_partsDone, qint64(ui->uploadProgress->maximum()))));
}

void UploadProgressDialog::done(int result)
{
    // A request under way ends within about a second; nothing follows it.
    m_ended = true;
    pollTimer->stop();
    if (m_request)
        m_request->cancel();
    BaseDialog::done(result);
}

void UploadProgressDialog::pollJob()
{
    pollTimer->stop();
    // A poll never overlaps the one before: the timer goes on again only once its answer has been read.
    if (m_request || m_ended)
        return;
    Post(QStringLiteral("/baselist/searchAsynResultNode"),
         [this](const FormPostReply &reply) { PollAnswered(reply); });
}

void UploadProgressDialog::Post(const QString &path, std::function<void(const FormPostReply &)> then)
{
    const QString url = PlatformBaseUrl() + path;
    const std::shared_ptr<const MultipartForm> form = KeyNoForm(m_keyNo);
    auto reply = std::make_shared<FormPostReply>();
    m_request = BackgroundTask::start(
        this,
        [url, form, reply](const BackgroundTask::CancelCheck &cancelled) { *reply = PostForm(url, *form, cancelled); },
        [this, reply, then = std::move(then)](std::exception_ptr error) {
            m_request = nullptr;
            if (m_ended)
                return;
            AfterRequest([&] {
                if (error)
                    std::rethrow_exception(error);
                then(*reply);
            });
        });
}

void UploadProgressDialog::AfterRequest(const std::function<void()> &body)
{
    RunHandler(body);
    // A poll that neither continued nor ended the job leaves no way on: the dialog has no close button,
    // so it ends without OK and the upload writes nothing back.
    if (!m_ended && !m_request && !pollTimer->isActive() && isVisible())
        reject();
}

void UploadProgressDialog::PollAnswered(const FormPostReply &reply)
{
    // A failed poll ends the dialog without OK, the dealer told why; the upload then writes nothing back.
    if (!reply.Ok)
        return ShowPollFailure(this, UploadFailureText(reply.Error));
    UploadPoll poll;
    QString message;
    if (!ParseUploadPollReply(reply.Body, poll, message))
        return ShowPollFailure(this, message);
    const qint64 before = m_partsDone;
    AdvanceBy(poll.CountOk);
    AdvanceBy(poll.CountFail);
    if (m_partsDone != before)
        m_sinceChange.start();
    if (poll.ResultCode == QLatin1String("0")) {
        if (m_sinceChange.elapsed() < StallLimitMs) {
            pollTimer->start();
            return;
        }
        // The platform still has the job but nothing has moved for long: the dealer need not sit before the
        // dialog any longer. The job's result stays at the platform, and without OK nothing is written back.
        ShowMessage(this, QStringLiteral("平台仍在处理本次同步，结果稍后可在平台上查看。"), QStringLiteral("提示"),
                    MessageIcon::Warning);
        return;
    }
    // The delete's own result is not read: the job has ended either way.
    Post(QStringLiteral("/baselist/deleteAsynResultNode"), [this, poll](const FormPostReply &) { JobRemoved(poll); });
}

void UploadProgressDialog::JobRemoved(const UploadPoll &poll)
{
    std::optional<QJsonArray> failedParts;
    if (!UploadPollFailedParts(poll, failedParts))
        return ShowPollFailure(this, UploadFailureText());
    aResultJsonArray = failedParts;
    ShowMessage(this, UploadSummaryText(TotalParts(), poll.CountOk, poll.CountFail), QStringLiteral("提示"),
                MessageIcon::Warning);
    accept();
}
