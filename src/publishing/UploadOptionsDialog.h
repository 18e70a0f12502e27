#pragma once

#include "core/PriceOptions.h"
#include "gui/BaseDialog.h"
#include "publishing/RateEdits.h"

#include <memory>

namespace Ui
{
class UploadOptionsDialog;
}

// Asks before every manual upload how the selected parts are published: only synchronised or also put on
// sale, which price column gives the platform and the circle price and by which multiplier, and whether
// the real stock is sent. It stores and sends nothing; the upload reads its options when it ends with OK.
class UploadOptionsDialog : public BaseDialog
{
    Q_OBJECT

  public:
    explicit UploadOptionsDialog(QWidget *owner = nullptr);
    ~UploadOptionsDialog() override;

    // The options checked by "确认"; the defaults until the dialog has ended with OK.
    const PriceOptions &options() const { return m_options; }

  public slots:
    // Refuses a multiplier that is no number or is 0 or less (platform first); else ends with OK.
    void confirm();

  private:
    PriceRowWidgets priceRows() const;

    std::unique_ptr<Ui::UploadOptionsDialog> m_ui;
    PriceOptions m_options;
};
