#pragma once

#include "core/PublishingSettings.h"
#include "gui/BaseDialog.h"
#include "publishing/AutoPublishStart.h"
#include "publishing/RateEdits.h"

#include <QColor>
#include <QPointer>

#include <memory>

class QFrame;
class QRadioButton;
class AutoPublishRunner;

namespace Ui
{
class PublishingSettingsDialog;
}

inline constexpr int PublishPeriodCount = 12;
// The pause of a period index (1 to 12) in milliseconds; 0 for an index outside that range.
int publishPeriodMilliseconds(int periodIndex);

// Automatic publishing, set up before it starts: period, stock and price sources, price columns and rates.
// The opener offers the sources and sets the period index, shows it modally and reads settings on OK.
class PublishingSettingsDialog : public BaseDialog
{
    Q_OBJECT

  public:
    // publisher: the program's; "开始运行" refuses while it already runs a thread.
    explicit PublishingSettingsDialog(QWidget *owner = nullptr, AutoPublishRunner *publisher = nullptr);
    ~PublishingSettingsDialog() override;

    // The period index is set by the opener and changed by the period choice; the rest, periodMs included,
    // is filled by "开始运行".
    PublishingSettings settings;

    // Fills the stock source list, and the price source list where the form has one (else hides it), with
    // the form's items and values and selects the form's current choices.
    void offerSources(const AutoPublishFields &fields);
    // Selects the radio of Settings.periodIndex (none for an index outside 1 to 12) and frames its panel red.
    void showPeriodIndex();
    // The frame colour of a period's panel (index 1 to 12).
    QColor periodPanelColor(int periodIndex) const;

  public slots:
    void saveSettings();
    // Checks in order (a running thread, the stock source, the price source, the price rows), asks, saves
    // the period and ends with OK; a refusal leaves the dialog open with all entries as they were.
    void confirm();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void markPeriod(const QString &chosenRadioName);
    QFrame *periodPanel(int periodIndex) const;
    QRadioButton *periodRadio(int periodIndex) const;
    PriceRowWidgets priceRows() const;
    // Shows a refusal of "开始运行" and puts the focus on what it names, if anything.
    void refuse(const QString &text, QWidget *focus);

    std::unique_ptr<Ui::PublishingSettingsDialog> m_ui;
    QPointer<AutoPublishRunner> m_publisher;
};
