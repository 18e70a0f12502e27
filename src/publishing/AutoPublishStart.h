#pragma once

#include "core/ErpProfiles.h"
#include "platform/base/Outcome.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;
class AutoPublishRunner;
class PublishingWorker;
struct PublishingSettings;

// What a search form hands to the automatic publishing settings dialog. The ERP database forms and the
// online ERP form carry the same fields. The thread a form starts belongs to the program's publisher
// (autoPublisher.h), which the main window owns and hands down; never to the form.
struct AutoPublishFields {
    int stockAmountFromItemIndex = -1;
    QStringList stockAmountFromItems;
    QStringList stockAmountFromValues;
    bool flagExistsPriceItems = false;
    int priceFromItemIndex = -1;
    QStringList priceFromItems;
    QStringList priceFromValues;
};

// A form's automatic publishing start: starts its thread, or tells the dealer why it does not.
using AutoRunPublishCall = std::function<void(const PublishingSettings &settings)>;

// The form's "自动发布": takes the sources from its lists (priceFrom is null on a source without companies),
// shows the settings dialog preset with them and the stored period, and on OK starts the thread through
// autoRun. The indicators follow the publisher. The dialog is freed in every case.
void runPublishingSettingsDialog(QWidget *form, AutoPublishRunner *publisher, AutoPublishFields &fields,
                                 QComboBox *stockFrom, QComboBox *priceFrom, const AutoRunPublishCall &autoRun);

// The "是否取消发布？" of a form or of the main window: after the dealer's Yes the running thread, whoever
// started it, is asked to stop and the call returns at once; the indicators say "正在停止自动发布…" until it
// has ended, then go off. Without a thread the indicator just goes off.
void cancelAutoPublish(QWidget *form, AutoPublishRunner *publisher, QWidget *indicator);

// Makes a form's indicator show whether publishing runs and, in its tool tip, why the last cycle failed.
// Without a publisher the indicator stays as it is.
void followAutoPublisher(AutoPublishRunner *publisher, QWidget *indicator);

// Hands the settings to a thread still suspended, of source kind, and has the publisher start it: the
// publisher's refusal, or the default error "自动发布无法开启：主窗口已关闭" without a publisher (the main window
// has gone); the thread is not started then. Nothing follows the start either way.
Outcome startPublishingWorker(AutoPublishRunner *publisher, std::unique_ptr<PublishingWorker> thread, ErpKind kind,
                              const PublishingSettings &settings);
