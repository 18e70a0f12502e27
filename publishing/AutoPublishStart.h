#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;
class TTimerThread;

// What a search form hands to the automatic publishing settings dialog, and the publishing thread it started
// last. The ERP database forms and the online ERP form carry the same fields.
struct TAutoPublishFields {
    int StockAmountFromItemIndex = -1;
    QStringList StockAmountFromItems;
    QStringList StockAmountFromValues;
    bool FlagExistsPriceItems = false;
    int PriceFromItemIndex = -1;
    QStringList PriceFromItems;
    QStringList PriceFromValues;
    TTimerThread *TimerThread = nullptr;
};

// The source kind of the online ERP service in the publishing thread.
inline constexpr int OnlineErpSoftType = 3;

// A form's AutoRunPublish: starts its thread or ends with Abort().
using TAutoRunPublish = std::function<void(
    int IntervalPeriod, const QString &CompNo, const QString &StockNo, bool FlagExistsPriceFromConfig,
    int SyncPlatPriceType, int SyncCirclePriceType, int SyncStockAmountType, double SyncPlatPriceRate,
    double SyncCirclePriceRate, const QString &PlatPriceField, const QString &CirclePriceField)>;

// The form's "自动发布": takes the sources from its lists (priceFrom is null on a source without companies),
// shows the settings dialog preset with them and the stored period, and on OK starts the thread through
// autoRun; only then the indicator is shown and the main window is told. The dialog is freed in every case.
void ExecutePublishConfig(QWidget *form, TAutoPublishFields &fields, QComboBox *stockFrom, QComboBox *priceFrom,
                          QWidget *indicator, const TAutoRunPublish &autoRun);

// The form's "是否取消发布？": after the dealer's Yes the main window and the indicator are told first, then
// the form's thread is stopped, awaited, freed and unregistered.
void CancelAutoPublish(QWidget *form, TAutoPublishFields &fields, QWidget *indicator);

// Hands the settings to a thread still suspended, of source kind softType, starts it and registers it as the
// form's and the program's running thread.
void StartTimerThread(std::unique_ptr<TTimerThread> thread, TAutoPublishFields &fields, int softType,
                      int IntervalPeriod, const QString &CompNo, const QString &StockNo, bool FlagExistsPriceFromConfig,
                      int SyncPlatPriceType, int SyncCirclePriceType, int SyncStockAmountType, double SyncPlatPriceRate,
                      double SyncCirclePriceRate, const QString &PlatPriceField, const QString &CirclePriceField);
