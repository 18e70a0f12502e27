// Starting and stopping automatic publishing from the search forms: one routine for the settings dialog,
// one for the stop button, one for handing the settings to the thread; the forms bring their sources and
// the thread of their kind.

#include "publishing/AutoPublishStart.h"

#include "core/PublishingSettings.h"
#include "core/PublishingWorker.h"
#include "core/Session.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/ComboValues.h"
#include "publishing/PublishingSettingsDialog.h"

#include <QComboBox>

void runPublishingSettingsDialog(QWidget *form, AutoPublishRunner *publisher, AutoPublishFields &fields,
                                 QComboBox *stockFrom, QComboBox *priceFrom, const AutoRunPublishCall &autoRun)
{
    fields.stockAmountFromItems = comboItems(stockFrom);
    fields.stockAmountFromValues = comboValues(stockFrom);
    fields.stockAmountFromItemIndex = stockFrom->currentIndex();
    fields.flagExistsPriceItems = priceFrom != nullptr;
    if (fields.flagExistsPriceItems) {
        fields.priceFromItems = comboItems(priceFrom);
        fields.priceFromValues = comboValues(priceFrom);
        fields.priceFromItemIndex = priceFrom->currentIndex();
    }

    // Freed however the run ends.
    const auto dialog = std::make_unique<PublishingSettingsDialog>(form, publisher);
    dialog->offerSources(fields);
    dialog->settings = PublishingSettings::load();
    dialog->settings.hasPriceSource = fields.flagExistsPriceItems;
    dialog->showPeriodIndex();
    if (dialog->exec() != QDialog::Accepted)
        return;
    autoRun(dialog->settings);
}

void cancelAutoPublish(QWidget *form, AutoPublishRunner *publisher, QWidget *indicator)
{
    if (!askYesNo(form, QStringLiteral("您确定要停止自动发布吗?"), QStringLiteral("提示"), MessageIcon::Question))
        return;
    // A running thread is only asked to stop: the indicators follow it and go off once it has ended.
    if (publisher && publisher->running())
        publisher->stop();
    else
        indicator->setVisible(false);
}

void followAutoPublisher(AutoPublishRunner *publisher, QWidget *indicator)
{
    if (!publisher)
        return;
    indicator->setVisible(publisher->running());
    setIndicatorToolTip(indicator, publisher->failureText());
    QObject::connect(publisher, &AutoPublishRunner::runningChanged, indicator, &QWidget::setVisible);
    QObject::connect(publisher, &AutoPublishRunner::failureChanged, indicator,
                     [indicator](const QString &text) { setIndicatorToolTip(indicator, text); });
}

Outcome startPublishingWorker(AutoPublishRunner *publisher, std::unique_ptr<PublishingWorker> thread, ErpKind kind,
                              const PublishingSettings &settings)
{
    thread->m_settings = settings;
    thread->m_erpKind = kind;
    // The main window holds the publisher for the whole session; without one nothing could stop the thread.
    if (!publisher)
        return Outcome::defaultError(QStringLiteral("自动发布无法开启：主窗口已关闭"));
    return publisher->start(std::move(thread));
}
