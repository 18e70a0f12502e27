#include "publishing/UploadProgressDialog.h"

#include "ui_UploadProgressDialog.h"

#include "core/PartUpload.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/AnimatedPicture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMovie>
#include <QTimer>

#include <limits>

namespace
{
std::unique_ptr<MultipartForm> keyNoForm(const QString &keyNo)
{
    auto form = std::make_unique<MultipartForm>();
    form->addFormField(QStringLiteral("keyno"), keyNo, QStringLiteral("UTF-8"), QStringLiteral("8bit"));
    return form;
}

Outcome pollFailure(const QString &message)
{
    return Outcome::message(message, QStringLiteral("提示"), MessageIcon::Warning);
}
} // namespace

UploadProgressDialog::UploadProgressDialog(QWidget *owner)
    : BaseDialog(owner), pollTimer(new QTimer(this)), ui(std::make_unique<Ui::UploadProgressDialog>())
{
    ui->setupUi(this);
    setFormFont(this, baseFormFont());
    // No close button and no system menu: the dialog ends only through the job's end.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    pollTimer->setInterval(5000);
    connect(pollTimer, &QTimer::timeout, this, [this] { pollJob(); });
    pollTimer->start();
    m_sinceChange.start();
    setAnimatedPicture(ui->imgSplash, UploadSplashPicture);
    loadSplash();
}

UploadProgressDialog::~UploadProgressDialog() = default;

void UploadProgressDialog::loadSplash()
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
        resize(ui->imgSplash->x() + picture.width() + 3,
               ui->imgSplash->y() + picture.height() + 2 + ui->topPanel->height() + ui->uploadProgress->height());
    } catch (...) {
    }
}

void UploadProgressDialog::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    startPolling();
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

void UploadProgressDialog::startPolling()
{
    pollTimer->start();
}

void UploadProgressDialog::setTotalParts(int total)
{
    ui->uploadProgress->setMaximum(total);
    advanceBy(0);
}

int UploadProgressDialog::totalParts() const
{
    return ui->uploadProgress->maximum();
}

void UploadProgressDialog::advanceBy(qint64 parts)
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
    post(QStringLiteral("/baselist/searchAsynResultNode"),
         [this](const RequestReply &reply) { return pollAnswered(reply); });
}

void UploadProgressDialog::post(const QString &path, std::function<Outcome(const RequestReply &)> then)
{
    const QString url = platformBaseUrl() + path;
    const std::shared_ptr<const MultipartForm> form = keyNoForm(m_keyNo);
    // Filled by the work before what follows runs.
    auto reply = std::make_shared<RequestReply>(Outcome::stop());
    m_request = BackgroundTask::start(
        this,
        [url, form, reply](const BackgroundTask::CancelCheck &cancelled) { *reply = postForm(url, *form, cancelled); },
        [this, reply, then = std::move(then)](std::exception_ptr error) {
            m_request = nullptr;
            if (m_ended)
                return;
            // The request reports its failures in its reply: an exception of its own is not foreseen. A stopped
            // request ends the step: nothing of it follows.
            if (error)
                showUnexpected(error);
            else if (!stoppedSilently(*reply))
                carryOn(then(*reply), this);
            endWhenStuck();
        });
}

void UploadProgressDialog::endWhenStuck()
{
    // A poll that neither continued nor ended the job leaves no way on: the dialog has no close button,
    // so it ends without OK and the upload writes nothing back.
    if (!m_ended && !m_request && !pollTimer->isActive() && isVisible())
        reject();
}

Outcome UploadProgressDialog::pollAnswered(const RequestReply &reply)
{
    // A failed poll ends the dialog without OK, the dealer told why; the upload then writes nothing back.
    if (!reply.goesOn())
        return pollFailure(uploadFailureText(failureText(reply)));
    const Result<UploadPoll> read = parseUploadPollReply(*reply);
    if (!read.goesOn())
        return pollFailure(read.outcome().text());
    const UploadPoll &poll = *read;
    const qint64 before = m_partsDone;
    advanceBy(poll.countOk);
    advanceBy(poll.countFail);
    if (m_partsDone != before)
        m_sinceChange.start();
    if (poll.resultCode == QLatin1String("0")) {
        if (m_sinceChange.elapsed() < stallLimitMs) {
            pollTimer->start();
            return Outcome::goOn();
        }
        // The platform still has the job but nothing has moved for long: the dealer need not sit before the
        // dialog any longer. The job's result stays at the platform, and without OK nothing is written back.
        return Outcome::message(QStringLiteral("平台仍在处理本次同步，结果稍后可在平台上查看。"),
                                QStringLiteral("提示"), MessageIcon::Warning);
    }
    // The delete's own result is not read: the job has ended either way.
    post(QStringLiteral("/baselist/deleteAsynResultNode"),
         [this, poll](const RequestReply &) { return jobRemoved(poll); });
    return Outcome::goOn();
}

Outcome UploadProgressDialog::jobRemoved(const UploadPoll &poll)
{
    const Result<std::optional<QJsonArray>> failedParts = uploadPollFailedParts(poll);
    if (!failedParts.goesOn())
        return pollFailure(failedParts.outcome().text());
    listedFailedParts = *failedParts;
    showMessage(this, uploadSummaryText(totalParts(), poll.countOk, poll.countFail), QStringLiteral("提示"),
                MessageIcon::Warning);
    accept();
    return Outcome::goOn();
}
