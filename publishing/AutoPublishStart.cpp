// Starting and stopping automatic publishing from the search forms: one routine for the settings dialog,
// one for the stop button, one for handing the settings to the thread; the forms bring their sources and
// the thread of their kind.

#include "publishing/AutoPublishStart.h"

#include "ui_PublishingSettingsDialog.h"

#include "core/PublishingSettings.h"
#include "core/PublishingWorker.h"
#include "core/Session.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/ComboValues.h"
#include "publishing/PublishingSettingsDialog.h"

namespace
{
void FillCombo(QComboBox *combo, const QStringList &items, const QStringList &values, int index)
{
    ComboClearItems(combo);
    for (int i = 0; i < items.size(); ++i)
        ComboAddItem(combo, items.at(i), values.value(i));
    ComboSelectIndex(combo, index);
}
} // namespace

void ExecutePublishConfig(QWidget *form, AutoPublishRunner *publisher, AutoPublishFields &fields, QComboBox *stockFrom,
                          QComboBox *priceFrom, const AutoRunPublishCall &autoRun)
{
    fields.StockAmountFromItems = ComboItems(stockFrom);
    fields.StockAmountFromValues = ComboValues(stockFrom);
    fields.StockAmountFromItemIndex = stockFrom->currentIndex();
    fields.FlagExistsPriceItems = priceFrom != nullptr;
    if (fields.FlagExistsPriceItems) {
        fields.PriceFromItems = ComboItems(priceFrom);
        fields.PriceFromValues = ComboValues(priceFrom);
        fields.PriceFromItemIndex = priceFrom->currentIndex();
    }

    // Freed however the run ends.
    const auto dialog = std::make_unique<PublishingSettingsDialog>(form, publisher);
    FillCombo(dialog->ui->stockFromConfigCombo, fields.StockAmountFromItems, fields.StockAmountFromValues,
              fields.StockAmountFromItemIndex);
    if (fields.FlagExistsPriceItems) {
        FillCombo(dialog->ui->priceFromConfigCombo, fields.PriceFromItems, fields.PriceFromValues,
                  fields.PriceFromItemIndex);
    } else {
        dialog->ui->priceFromLabel->hide();
        dialog->ui->priceFromConfigCombo->hide();
    }
    dialog->Settings = readPublishingSettings();
    dialog->Settings.hasPriceSource = fields.FlagExistsPriceItems;
    dialog->ShowPeriodIndex();
    if (dialog->exec() != QDialog::Accepted)
        return;
    autoRun(dialog->Settings);
}

void CancelAutoPublish(QWidget *form, AutoPublishRunner *publisher, QWidget *indicator)
{
    if (!AskYesNo(form, QStringLiteral("您确定要停止自动发布吗?"), QStringLiteral("提示"), MessageIcon::Question))
        return;
    // A running thread is only asked to stop: the indicators follow it and go off once it has ended.
    if (publisher && publisher->Running())
        publisher->Stop();
    else
        indicator->setVisible(false);
}

void FollowAutoPublisher(AutoPublishRunner *publisher, QWidget *indicator)
{
    if (!publisher)
        return;
    indicator->setVisible(publisher->Running());
    SetIndicatorToolTip(indicator, publisher->FailureText());
    QObject::connect(publisher, &AutoPublishRunner::RunningChanged, indicator, &QWidget::setVisible);
    QObject::connect(publisher, &AutoPublishRunner::FailureChanged, indicator,
                     [indicator](const QString &text) { SetIndicatorToolTip(indicator, text); });
}

void StartPublishingWorker(AutoPublishRunner *publisher, std::unique_ptr<PublishingWorker> thread, int softType,
                           const PublishingSettings &settings)
{
    thread->m_settings = settings;
    thread->m_softType = softType;
    // The main window holds the publisher for the whole session; without one nothing could stop the thread.
    if (!publisher)
        throw Exception(QStringLiteral("自动发布无法开启：主窗口已关闭"));
    publisher->Start(std::move(thread));
}
