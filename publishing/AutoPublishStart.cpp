// Starting and stopping automatic publishing from the ERP search forms.

#include "publishing/uBaseSearchTargetData.h"
#include "publishing/uSearchTargetDataForErp.h"

#include "ui_FrmBaseSearchTargetData.h"
#include "ui_FrmPublishConfig.h"

#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winapi/Messages.h"
#include "publishing/ComboValues.h"
#include "publishing/uPublishConfig.h"
#include "publishing/uTimerThread.h"
#include "shell/uPublicFunction.h"
#include "shell/uVantrelTool.h"

#include <memory>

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

void TFrmBaseSearchTargetData::actPublishConfigExecute()
{
    StockAmountFromItems = ComboItems(ui->rzCmbStockFrom);
    StockAmountFromValues = ComboValues(ui->rzCmbStockFrom);
    StockAmountFromItemIndex = ui->rzCmbStockFrom->currentIndex();
    FlagExistsPriceItems = ui->rzCmbPriceFrom != nullptr;
    if (FlagExistsPriceItems) {
        PriceFromItems = ComboItems(ui->rzCmbPriceFrom);
        PriceFromValues = ComboValues(ui->rzCmbPriceFrom);
        PriceFromItemIndex = ui->rzCmbPriceFrom->currentIndex();
    }

    FrmPublishConfig = new TFrmPublishConfig(this);
    // Freed and the reference cleared however the run ends.
    const std::unique_ptr<TFrmPublishConfig> dialog(FrmPublishConfig.data());
    struct TClear {
        ~TClear() { FrmPublishConfig.clear(); }
    } clear;
    FillCombo(dialog->ui->rzCmbStockFromConfig, StockAmountFromItems, StockAmountFromValues,
              StockAmountFromItemIndex);
    dialog->FlagExistsPriceFromConfig = FlagExistsPriceItems;
    if (FlagExistsPriceItems) {
        FillCombo(dialog->ui->rzCmbPriceFromConfig, PriceFromItems, PriceFromValues, PriceFromItemIndex);
    } else {
        dialog->ui->RzLabelPriceFrom->hide();
        dialog->ui->rzCmbPriceFromConfig->hide();
    }
    dialog->IntervalPeriodIndex =
        ReadConfigInteger(QStringLiteral("UserConfig"), QStringLiteral("IntervalPeriodIndex"), 2);
    dialog->ShowPeriodIndex();
    if (dialog->exec() != QDialog::Accepted)
        return;
    AutoRunPublish(dialog->IntervalPeriod, dialog->ConfigCompNo, dialog->ConfigStockNo,
                   dialog->FlagExistsPriceFromConfig, dialog->SyncPlatPriceType, dialog->SyncCirclePriceType,
                   dialog->SyncStockAmountType, dialog->SyncPlatPriceRate, dialog->SyncCirclePriceRate,
                   dialog->PlatPriceField, dialog->CirclePriceField);
    ui->rzPanelAutoPublish->setVisible(true);
    SendMessage(MainFormHandle, WM_AUTOPUBLISHSTATE, 0, 1);
}

void TFrmBaseSearchTargetData::AutoRunPublish(int, const QString &, const QString &, bool, int, int, int, double,
                                              double, const QString &, const QString &)
{
}

void TFrmBaseSearchTargetData::rzToolBtnCanelPublishClick()
{
    if (MessageBox(this, QStringLiteral("您确定要停止自动发布吗?"), QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    SendMessage(MainFormHandle, WM_AUTOPUBLISHSTATE, 0, 0);
    ui->rzPanelAutoPublish->setVisible(false);
    if (TimerThread) {
        TimerThread->Terminate();
        TimerThread->WaitFor();
        delete std::exchange(TimerThread, nullptr);
        GlobalTimerThread = nullptr;
    }
}

void TFrmSearchTargetDataForErp::AutoRunPublish(int IntervalPeriod, const QString &CompNo, const QString &StockNo,
                                                bool FlagExistsPriceFromConfig, int SyncPlatPriceType,
                                                int SyncCirclePriceType, int SyncStockAmountType,
                                                double SyncPlatPriceRate, double SyncCirclePriceRate,
                                                const QString &PlatPriceField, const QString &CirclePriceField)
{
    TFrmBaseSearchTargetData::AutoRunPublish(IntervalPeriod, CompNo, StockNo, FlagExistsPriceFromConfig,
                                             SyncPlatPriceType, SyncCirclePriceType, SyncStockAmountType,
                                             SyncPlatPriceRate, SyncCirclePriceRate, PlatPriceField, CirclePriceField);
    const QString &section = Profile().SettingsSection;
    const QString server = ReadConfigString(section, QStringLiteral("Server"), QString());
    const QString database = ReadConfigString(section, QStringLiteral("Database"), QString());
    const int verifyType = ReadConfigInteger(section, QStringLiteral("VerifyType"), 1);
    const QString user = ReadConfigString(section, QStringLiteral("User_Name"), QString());
    const QString password = ReadConfigString(section, QStringLiteral("Password"), QString());
    if (server.isEmpty() || database.isEmpty() || user.isEmpty() || password.isEmpty()) {
        MessageBox(this, QStringLiteral("无法获取数据库连接信息！"), QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        Abort();
    }
    bool flagConnect = false;
    auto thread = std::make_unique<TTimerThread>(GlobalShopNo, GlobalUserName, server, database, verifyType, user,
                                                 password, flagConnect);
    if (!flagConnect) {
        // Never started, so freeing it does not wait.
        thread.reset();
        MessageBox(this, QStringLiteral("数据库连接失败！"), QStringLiteral("警告"), MB_OK | MB_ICONWARNING);
        Abort();
    }
    thread->FIntervalPeriod = IntervalPeriod;
    thread->FSoftType = Profile().SoftType.toInt();
    thread->FCommonFieldConfig = CommonFieldConfig;
    thread->FCompNo = CompNo;
    thread->FStockNo = StockNo;
    thread->FExistsPrice = FlagExistsPriceFromConfig;
    thread->FSyncPlatPriceType = SyncPlatPriceType;
    thread->FSyncCirclePriceType = SyncCirclePriceType;
    thread->FSyncStockAmountType = SyncStockAmountType;
    thread->FSyncPlatPriceRate = SyncPlatPriceRate;
    thread->FSyncCirclePriceRate = SyncCirclePriceRate;
    thread->FPlatPriceField = PlatPriceField;
    thread->FCirclePriceField = CirclePriceField;
    thread->Resume();
    TimerThread = thread.release();
    GlobalTimerThread = TimerThread;
}
