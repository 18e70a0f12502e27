#pragma once

#include "core/PublishingSettings.h"
#include "gui/BaseDialog.h"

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
// The opener fills the sources and the period index, shows it modally and reads the public fields on OK.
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

    // Selects the radio of Settings.periodIndex (none for an index outside 1 to 12) and frames its panel red.
    void showPeriodIndex();
    // The frame colour of a period's panel (index 1 to 12).
    QColor periodPanelColor(int periodIndex) const;

    std::unique_ptr<Ui::PublishingSettingsDialog> ui;

  public slots:
    void choosePeriodByPanel(QObject *sender);
    void choosePeriod(QObject *sender);
    // False when the typed character is dropped.
    bool platformRateKeyPressed(QObject *sender, QChar key);
    void saveSettings();
    void confirm();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void markPeriod(const QString &chosenRadioName);
    QFrame *periodPanel(int periodIndex) const;
    QRadioButton *periodRadio(int periodIndex) const;

    QPointer<AutoPublishRunner> m_publisher;
};
