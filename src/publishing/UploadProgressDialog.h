#pragma once

#include "core/PartUpload.h"
#include "core/PlatformRequests.h"
#include "gui/BaseDialog.h"
#include "platform/base/BackgroundTask.h"
#include "platform/base/Outcome.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace Ui
{
class UploadProgressDialog;
}

// Follows an asynchronous upload job at the platform: polls every 5 seconds, advances the bar by the parts
// each answer reports, and when the job has ended removes its result at the platform, keeps the failed
// parts, shows the summary and ends with OK. A poll that fails or cannot be read says so and ends the dialog
// without OK, so the caller writes nothing back. A job whose counts stand still for StallLimitMs is left to
// the platform: the dealer is told where to find its result and the dialog ends without OK. The requests run
// off the GUI thread, one at a time; once the dialog has ended (or goes) a request under way is cancelled and
// nothing follows it.
class UploadProgressDialog : public BaseDialog
{
    Q_OBJECT

  public:
    explicit UploadProgressDialog(QWidget *owner = nullptr);
    ~UploadProgressDialog() override;

    QString m_keyNo;                             // the job, set before showing
    std::optional<QJsonArray> listedFailedParts; // failed parts of the ended job, when it listed any
    QTimer *pollTimer;                           // polls; its interval may be shortened (tests)

    // The bar: the caller sets the total to the number of uploaded rows.
    void setTotalParts(int total);
    int totalParts() const;
    qint64 partsDone() const { return m_partsDone; }

    // How long the counts may stand still; 30 minutes, shortened by tests.
    static constexpr qint64 defaultStallLimitMs = 30 * 60 * 1000;
    qint64 stallLimitMs = defaultStallLimitMs;

  public slots:
    void startPolling();
    void pollJob();
    void loadSplash();

  protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    // What follows a poll, and the removal of an ended job: a stop (the dealer told why) ends the dialog
    // without OK.
    Outcome pollAnswered(const RequestReply &reply);
    Outcome jobRemoved(const UploadPoll &poll);
    // A poll that neither went on nor ended the job ends the dialog without OK.
    void endWhenStuck();
    void advanceBy(qint64 parts);
    // Posts the job's key to path off the GUI thread; then gets the reply, unless the dialog has ended first.
    void post(const QString &path, std::function<Outcome(const RequestReply &)> then);

    std::unique_ptr<Ui::UploadProgressDialog> ui;
    qint64 m_partsDone = 0;
    QElapsedTimer m_sinceChange;        // since the counts last moved (or the dialog was made)
    QPointer<BackgroundTask> m_request; // the poll or the delete under way
    bool m_ended = false;               // the dialog has ended: what would follow a request does not run
};
