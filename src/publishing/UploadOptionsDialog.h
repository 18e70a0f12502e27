#pragma once

#include "core/PartUpload.h"
#include "gui/BaseDialog.h"
#include "publishing/RateEdits.h"

#include <QPointer>

#include <memory>

namespace Ui
{
class UploadOptionsDialog;
}

// Asks before every manual upload how the selected parts are published: only synchronised or also put on
// sale, which price column gives the platform and the circle price and by which multiplier, and whether
// the real stock is sent. It stores and sends nothing; the upload reads its controls when it ends with OK.
class UploadOptionsDialog : public BaseDialog
{
    Q_OBJECT

  public:
    explicit UploadOptionsDialog(QWidget *owner = nullptr);
    ~UploadOptionsDialog() override;

    std::unique_ptr<Ui::UploadOptionsDialog> ui;

  public slots:
    // Refuses a multiplier of 0 or less (platform first); else ends with OK.
    void confirm();
    // The key filter of both multiplier edits; returns whether the character reaches the edit.
    bool circleRateKeyPressed(QObject *sender, QChar key);
};

// The options as the dialog's controls hold them; a multiplier that does not convert raises Exception.
UploadOptions readUploadOptions(const UploadOptionsDialog &dialog);
